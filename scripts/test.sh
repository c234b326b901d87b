#!/usr/bin/env bash
# Sets everything up (packages, configure, build) and runs every test.
# Usage: scripts/test.sh [--sanitize | --sanitize-ci]
#   --sanitize     builds everything with the address and undefined-behaviour sanitizers in
#                  build-sanitize/ and runs the whole suite there; any sanitizer report fails
#                  the run.
#   --sanitize-ci  the same for the end-to-end and execution tests only (the parts that start
#                  test programs and compilers): builds just what they need. CI runs it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen

# Warnings fail the build here, and the benchmarks are built, so that their smoke tests run.
options=(-DVORANTIS_WERROR=ON -DVORANTIS_BENCHMARKS=ON)
# A hung test fails in minutes, not at CI's limit; the slowest test takes seconds.
ctest_options=(--output-on-failure -j"$(nproc)" --timeout 300)

case "$*" in
  "")
    build="$top/build"
    bash "$top/scripts/setup.sh" "$build" "${options[@]}"
    exec ctest --test-dir "$build" "${ctest_options[@]}" ;;
  --sanitize) targets=() ;;
  --sanitize-ci)
    targets=(-- vorantis_e2e_tests execution_tests)
    ctest_options+=(-L '^(e2e|execution)$') ;;
  *) echo "usage: scripts/test.sh [--sanitize | --sanitize-ci]" >&2; exit 2 ;;
esac

build="$top/build-sanitize"
bash "$top/scripts/setup.sh" "$build" "${options[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DVORANTIS_SANITIZE=ON "${targets[@]}"

# Address and leak reports go to files, one per process: the tests also start programs whose
# failure they expect, and a report there must not go unnoticed. Undefined-behaviour reports
# cannot (beside the address sanitizer, their log_path is not honoured): they end the process
# and go to standard error, which the tests compare or CTest keeps in its log.
reports="$build/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/scripts/sanitizer/lsan.supp:print_suppressions=0"
leaks=1
# LeakSanitizer stops the process's threads the way a debugger does; where the sandbox forbids
# that, it cannot work at all, and the rest of the checks still can.
if ASAN_OPTIONS=detect_leaks=1 "$build/korvalang/compilers/klcompiler" --version 2>&1 >/dev/null |
   grep -q "LeakSanitizer has encountered a fatal error"; then
  echo "test.sh: LeakSanitizer cannot run here; leaks are not checked." >&2
  leaks=0
fi
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks:log_path=$reports/asan"

status=0
ctest --test-dir "$build" "${ctest_options[@]}" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "test.sh: sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
if grep -E -m 20 '^.+:[0-9]+:[0-9]+: runtime error: ' "$build/Testing/Temporary/LastTest.log" >&2
then
  echo "test.sh: undefined behaviour reported (above; whole output in Testing/Temporary/LastTest.log)" >&2
  status=1
fi
exit "$status"
