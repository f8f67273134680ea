#!/usr/bin/env bash
# Installs what building, running and testing Tavelmo needs on Debian 12:
# the Debian packages that are missing (one apt-get update, then install),
# Node 20 when the system's Node is older (Debian 12 ships 18), then the front
# end's npm packages when the lock file changed. Prints nothing when all of it
# is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh

# The Node used when the system's is older than 20: the Linux build of Node
# published in the npm package node-linux-<arch> (a binary and nothing else;
# npm stays the system's), kept in .tools/node and put first on PATH by
# scripts/node-path.sh and the Makefile.
NODE_VERSION=20.20.2
NODE_DIR=.tools/node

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
  # tests: a display, a session bus, WebDriver for WebKitGTK, a browser, a window manager;
  # openssl reads the content envelopes independently of the program
  xvfb xauth x11-utils dbus-x11 webkit2gtk-driver xdotool chromium openbox at-spi2-core openssl
  # two monitors for the going-live tests: Xorg with the dummy driver, and xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # the projector bench's pixel watcher (bench/tools/pixel_watch.c): XTest keys, XDamage, shared-memory grabs
  libx11-dev libxext-dev libxdamage-dev libxfixes-dev libxtst-dev
)

# One dpkg query for all of them: the package database is slow to open.
declare -A installed=()
while read -r name state; do
  [ "$state" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# Debian's Node and npm only where there is none: a Node from elsewhere
# usually brings its own npm, and Debian's npm package would conflict with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  hash -r
fi

node_major() {  # 0 when there is no Node that runs
  local version
  version=$(node --version 2>/dev/null) || version=v0
  version=${version#v}
  echo "${version%%.*}"
}

# A copy left from another pinned version gives way to the pinned one.
if [ -e "$NODE_DIR" ] && [ "$("$NODE_DIR/bin/node" --version 2>/dev/null)" != "v$NODE_VERSION" ]; then
  rm -rf "$NODE_DIR"
  hash -r
fi
if (($(node_major) < 20)); then
  case "$(uname -m)" in
    x86_64) node_arch=x64 ;;
    aarch64) node_arch=arm64 ;;
    *) echo "setup: no Node $NODE_VERSION build for $(uname -m); install Node 20 or later" >&2; exit 1 ;;
  esac
  echo "setup: Node $(node --version 2>/dev/null || echo '(none)') is older than 20; installing Node $NODE_VERSION into $NODE_DIR"
  mkdir -p .tools
  work=$(mktemp -d .tools/node-install.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  npm install --prefix "$work" --no-save --no-package-lock --no-audit --no-fund --loglevel=error "node-linux-$node_arch@$NODE_VERSION"
  mv "$work/node_modules/node-linux-$node_arch" "$NODE_DIR"
  hash -r
  if [ "$(node --version 2>/dev/null)" != "v$NODE_VERSION" ]; then
    echo "setup: the Node in $NODE_DIR does not run" >&2
    exit 1
  fi
fi

stamp=node_modules/.tavelmo-npm-stamp
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
  touch "$stamp"
fi
