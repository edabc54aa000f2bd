#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build/fuzz and runs
# each one after the other for FUZZ_SECONDS (default 60), then prints the
# executions and findings (crash, leak, timeout, out-of-memory inputs) of each.
# Exit status 1 when any target found something. FUZZ_TARGETS limits the run
# to the named targets (without the fuzz_ prefix). FUZZ_RUNS, when set, also
# ends a target once it has run that many inputs (long runs: fast targets stop
# early and leave the time to the slow ones).
set -uo pipefail
cd "$(dirname "$0")/../.."
SECONDS_EACH="${FUZZ_SECONDS:-60}"
OUT=build/fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (run 'make deps' as root)" >&2
  exit 1
fi
cmake -S . -B "$OUT" -DSTUB_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$OUT" -j "${JOBS:-2}" >"$OUT/build.log" 2>&1 || { tail -30 "$OUT/build.log"; exit 1; }

# Container seeds made by the real builder (the native stubpack).
if [ -x build/native/stubpack ]; then
  rm -rf "$OUT/seeds"
  python3 tests/fuzz/make_seeds.py build/native/stubpack "$OUT/seeds" || exit 1
else
  echo "fuzz: build/native/stubpack missing, container targets start without payload seeds" >&2
fi

rc=0
printf '%-22s %14s %10s %9s\n' target executions exec/s findings
for exe in "$OUT"/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  t=$(basename "$exe")
  name=${t#fuzz_}
  if [ -n "${FUZZ_TARGETS:-}" ] && ! grep -qw -- "$name" <<<"$FUZZ_TARGETS"; then continue; fi
  work="$OUT/work/$name"
  found="$OUT/findings/$name"
  mkdir -p "$work" "$found"
  dirs=("$work")
  [ -d "tests/fuzz/corpus/$name" ] && dirs+=("tests/fuzz/corpus/$name")
  [ -d "$OUT/seeds/$name" ] && dirs+=("$OUT/seeds/$name")
  before=$(ls "$found" | wc -l)
  log="$OUT/$name.log"
  runs_cap=()
  [ -n "${FUZZ_RUNS:-}" ] && runs_cap=(-runs="$FUZZ_RUNS")
  "$exe" -max_total_time="$SECONDS_EACH" "${runs_cap[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$found/" "${dirs[@]}" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  # libFuzzer saves an input as slow-unit when one run took over 10 s of wall
  # time, which a loaded machine produces by descheduling alone: such an input
  # counts only when it is still slow when run by itself.
  for slow in "$found"/slow-unit-*; do
    [ -f "$slow" ] || continue
    if timeout 10 "$exe" "$slow" >/dev/null 2>&1; then
      mkdir -p "$OUT/slow-under-load/$name"
      mv "$slow" "$OUT/slow-under-load/$name/"
      echo "    $name: $(basename "$slow") was slow only under load (reran in under 10 s)" >&2
    fi
  done
  findings=$(( $(ls "$found" | wc -l) - before ))
  # A stop without a saved input (a crash in start-up, a failed seed) is a finding too.
  if [ "$status" != 0 ] && [ "$findings" = 0 ]; then findings=1; fi
  printf '%-22s %14s %10s %9s\n' "$name" "${runs:-?}" "${speed:-?}" "$findings"
  if [ "$findings" != 0 ]; then
    rc=1
    grep -m1 -E 'ERROR|FUZZ_CHECK|SUMMARY' "$log" | sed 's/^/    /'
    echo "    log: $log, inputs: $found/"
  fi
done
exit $rc
