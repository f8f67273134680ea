#!/usr/bin/env bash
# Installs what building, running and testing Tavelmo needs on Debian 12:
# the Debian packages that are missing (one apt-get update, then install),
# then the front end's npm packages when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  g++ cmake make pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libboost1.81-dev nlohmann-json3-dev
  libfontconfig-dev libsodium-dev googletest libgtest-dev
  # media playback in the web views (H.264/AAC need libav)
  gstreamer1.0-plugins-good gstreamer1.0-libav
  # built-in content and media, made at build time
  sword-text-kjv diatheke ffmpeg imagemagick
  # the phone page's TrueType faces, made from the shipped WOFF2 files
  python3 python3-fonttools python3-brotli
  # tests: a display, a session bus, WebDriver for WebKitGTK, a browser, a window manager
  xvfb xauth x11-utils dbus-x11 webkit2gtk-driver xdotool chromium openbox at-spi2-core
  # two monitors for the going-live tests: Xorg with the dummy driver, and xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || ! node -e 'process.exit(+process.versions.node.split(".")[0] >= 20 ? 0 : 1)'; then
  echo "setup: Node.js 20 or later is required" >&2
  exit 1
fi

stamp=node_modules/.tavelmo-npm-stamp
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
  touch "$stamp"
fi
