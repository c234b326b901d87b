#!/usr/bin/env bash
# /IGNORE over one file whose tests all fail: each failure ends the test program, and Vorantis
# starts it again for the tests that remain, so a file of N failing tests is N launches. Times
# such a run for a small and a large count in alternating rounds and prints how the cost grows
# (4.0x for four times the tests would be a launch that costs what its tests cost, no more).
# Usage: bench/ignore_relaunch.sh [build-dir] [rounds] [small] [large]
# The last line is the result: "ignore relaunch: <large> failing tests cost <x>x what <small> cost".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-3}"
small="${3:-100}"
large="${4:-400}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KORVALANG_HOME="$build/korvalang" TMPDIR="$work"

failing_file() {  # failing_file PATH COUNT
  {
    printf 'VorantisOptions(NoUnicode)\nGlobal counter\n'
    for ((n = 0; n < $2; n++)); do
      printf 'ProcedureUnit Test%d()\n  counter = counter + 1\n  Assert(counter < 0, "fails")\nEndProcedure\n' "$n"
    done
  } > "$1"
}

run_ms() {  # milliseconds of one vorantis /IGNORE run over FILE (exit code 1: tests failed)
  local start end
  start=$(date +%s%N)
  "$build/bin/vorantis" /IGNORE "$1" > /dev/null 2>&1 && { echo "every test passed?" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failing_file "$work/small.kl" "$small"
failing_file "$work/large.kl" "$large"
: > "$work/small.ms"
: > "$work/large.ms"
for ((r = 0; r < rounds; r++)); do
  run_ms "$work/small.kl" >> "$work/small.ms"
  run_ms "$work/large.kl" >> "$work/large.ms"
done
small_ms=$(median < "$work/small.ms")
large_ms=$(median < "$work/large.ms")
echo "/IGNORE, $small failing tests: $small_ms ms; $large failing tests: $large_ms ms (median of $rounds)"
awk -v s="$small_ms" -v l="$large_ms" -v a="$small" -v b="$large" \
  'BEGIN { printf "ignore relaunch: %d failing tests cost %.1fx what %d cost (%.1fx is linear)\n", b, l / s, a, b / a }'
