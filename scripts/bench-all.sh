#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Nothing here fails on speed.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
if [ -z "${TAVELMO_TEST_DISPLAY_READY:-}" ]; then
  export TAVELMO_TEST_DISPLAY_READY=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi
[ -x build-automation/tavelmo ] || make --no-print-directory native AUTOMATION=1
export TAVELMO_TEST_BINARY="$PWD/build-automation/tavelmo" WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
for exe in $(find build-automation -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
  echo "== $exe"; "$exe"
done
for f in bench/*.bench.ts; do [ -e "$f" ] && { echo "== $f"; npx vite-node "$f"; }; done
for f in bench/*.bench.mjs; do [ -e "$f" ] && { echo "== $f"; node "$f"; }; done
