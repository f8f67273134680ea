#!/usr/bin/env bash
# Runs every test lane under one private X display and D-Bus session and ends
# with one line "N passed, N failed" summing all lanes. Exits non-zero when
# anything failed. Run through `make test`, which builds first.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh

if [ -z "${TAVELMO_TEST_DISPLAY_READY:-}" ]; then
  export TAVELMO_TEST_DISPLAY_READY=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi

export TAVELMO_TEST_BINARY="$PWD/build-automation/tavelmo"
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export LIBGL_ALWAYS_SOFTWARE=1
export NO_AT_BRIDGE=1
logs=$(mktemp -d)
total_passed=0
total_failed=0
lane_status=0
# A test file has FILE_LIMIT seconds and a lane LANE_LIMIT (CTest: each test
# FILE_LIMIT): what hangs is stopped and counted as failed, and the run ends.
FILE_LIMIT=${TAVELMO_TEST_FILE_LIMIT:-480}
LANE_LIMIT=${TAVELMO_TEST_LANE_LIMIT:-1200}

add() {  # lane passed failed
  printf '%-10s %4d passed, %d failed\n' "$1" "$2" "$3" >> "$logs/summary"
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
}

# A lane that crashed before reporting counts as one failure.
count_or_fail() {  # lane status passed failed
  if [ "$2" -ne 0 ] && [ "$4" -eq 0 ]; then add "$1" "$3" 1; else add "$1" "$3" "$4"; fi
}

echo "== native units (CTest)"
ctest --test-dir build-automation --output-on-failure --timeout "$FILE_LIMIT" -j "$(nproc)" 2>&1 | tee "$logs/ctest.log"
status=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/ctest.log" | tail -1)
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
count_or_fail ctest "$status" "$(( ${total:-0} - ${failed:-0} ))" "${failed:-0}"

echo "== front-end layers (tsc --noEmit, dependency-cruiser, ESLint)"
# Three checks: the front end typechecks, web/ keeps its layers with no import
# cycle (.dependency-cruiser.cjs; docs/architecture.md explains them), and no
# code casts the store's state to reach a member it lacks (eslint.config.js).
layers_passed=0
layers_failed=0
layer_check() {  # name command...
  local name=$1
  shift
  timeout -k 30 "$FILE_LIMIT" "$@" > "$logs/layers-$name.log" 2>&1
  local status=$?
  if [ "$status" -eq 0 ]; then
    echo "[layers] ok - $name"
    layers_passed=$((layers_passed + 1))
  else
    echo "[layers] not ok - $name (exit $status)"
    tail -n 60 "$logs/layers-$name.log"
    layers_failed=$((layers_failed + 1))
  fi
}
layer_check types npx tsc --noEmit -p tsconfig.json
layer_check imports npx depcruise web --config .dependency-cruiser.cjs --output-type err
layer_check lint npx eslint web
add layers "$layers_passed" "$layers_failed"

echo "== front-end units (Vitest)"
timeout -k 30 "$LANE_LIMIT" npx vitest run --reporter=default --reporter=json --outputFile.json="$logs/vitest.json" 2>&1 | tee "$logs/vitest.log"
status=${PIPESTATUS[0]}
read -r passed failed < <(node -e '
  try { const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests); }
  catch { console.log(0, 0); }' "$logs/vitest.json")
count_or_fail vitest "$status" "$passed" "$failed"

run_node_lane() {  # lane dir [concurrency]
  local lane=$1 dir=$2 concurrency=${3:-${TAVELMO_TEST_CONCURRENCY:-4}}
  mapfile -t files < <(find $dir -name '*.test.mjs' -not -path '*/lib/*' 2>/dev/null | sort)
  if ((${#files[@]} == 0)); then return; fi
  echo "== $lane (${#files[@]} files)"
  # Top-level results as they come, so a run stopped from outside shows how far it came.
  timeout -k 30 "$LANE_LIMIT" node --test --test-reporter=tap --test-concurrency="$concurrency" \
    --test-timeout=$((FILE_LIMIT * 1000)) --test-force-exit "${files[@]}" 2>&1 |
    tee "$logs/$lane.tap" | grep --line-buffered -E '^(ok|not ok) [0-9]+ - ' | sed -u "s|^|[$lane] |; s|$PWD/||"
  local status=${PIPESTATUS[0]}
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "[$lane] stopped after ${LANE_LIMIT} s; the last lines it printed:"
    tail -n 40 "$logs/$lane.tap"
  fi
  grep -E '^# (pass|fail|cancelled|skip)' "$logs/$lane.tap" | sed "s/^/[$lane] /"
  # Every failing test, nested ones included, with its error.
  grep -E '^ *not ok' -A 14 "$logs/$lane.tap" | grep -v -E '^ +at |^ +(async |process\.)' | head -300
  local passed failed cancelled
  passed=$(grep -E '^# pass [0-9]+' "$logs/$lane.tap" | tail -1 | awk '{print $3}')
  failed=$(grep -E '^# fail [0-9]+' "$logs/$lane.tap" | tail -1 | awk '{print $3}')
  cancelled=$(grep -E '^# cancelled [0-9]+' "$logs/$lane.tap" | tail -1 | awk '{print $3}')
  count_or_fail "$lane" "$status" "${passed:-0}" "$(( ${failed:-0} + ${cancelled:-0} ))"
}

run_node_lane browser tests/browser
run_node_lane e2e tests/e2e
# One file at a time: the crash-safety harness loads every core, and the
# whole-program checks beside it time a close against a 400 ms autosave.
run_node_lane node "tests/node tests/persistence" 1

echo
cat "$logs/summary"
echo "$total_passed passed, $total_failed failed"
rm -rf "$logs"
[ "$total_failed" -eq 0 ]
