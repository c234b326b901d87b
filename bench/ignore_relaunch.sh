#!/usr/bin/env bash
# /IGNORE over one file whose tests all fail: each failure ends the test program, and Vorantis
# starts it again for the tests that remain, so a file of N failing tests is N launches. Times
# such a run for a small and a large count in alternating rounds and prints how the cost grows
# (4.0x for four times the tests would be a launch that costs what its tests cost, no more).
# With another build given, its vorantis runs beside in every round (each with its own
# toolchain), so that both ratios come from one run and the machine's load falls on both alike.
# Usage: bench/ignore_relaunch.sh [build-dir] [rounds] [small] [large] [other-build-dir]
# The last line is the result of build-dir, the line before it that of the other build:
#   "ignore relaunch: <large> failing tests cost <x>x what <small> cost (...) with <build>".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
builds=("$(cd "${1:-$here/../build}" && pwd)")
rounds="${2:-3}"
small="${3:-100}"
large="${4:-400}"
[[ -n "${5:-}" ]] && builds+=("$(cd "$5" && pwd)")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

failing_file() {  # failing_file PATH COUNT
  {
    printf 'VorantisOptions(NoUnicode)\nGlobal counter\n'
    for ((n = 0; n < $2; n++)); do
      printf 'ProcedureUnit Test%d()\n  counter = counter + 1\n  Assert(counter < 0, "fails")\nEndProcedure\n' "$n"
    done
  } > "$1"
}

run_ms() {  # run_ms BUILD FILE: milliseconds of one vorantis /IGNORE run (exit code 1: tests failed)
  local start end
  start=$(date +%s%N)
  KORVALANG_HOME="$1/korvalang" "$1/bin/vorantis" /IGNORE "$2" > /dev/null 2>&1 &&
    { echo "every test passed?" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failing_file "$work/small.kl" "$small"
failing_file "$work/large.kl" "$large"
for ((b = 0; b < ${#builds[@]}; b++)); do : > "$work/small$b.ms"; : > "$work/large$b.ms"; done
for ((r = 0; r < rounds; r++)); do
  for ((b = 0; b < ${#builds[@]}; b++)); do
    run_ms "${builds[b]}" "$work/small.kl" >> "$work/small$b.ms"
    run_ms "${builds[b]}" "$work/large.kl" >> "$work/large$b.ms"
  done
done
for ((b = ${#builds[@]} - 1; b >= 0; b--)); do
  small_ms=$(median < "$work/small$b.ms")
  large_ms=$(median < "$work/large$b.ms")
  echo "/IGNORE with ${builds[b]}, $small failing tests: $small_ms ms; $large failing tests:" \
    "$large_ms ms (median of $rounds)"
  awk -v s="$small_ms" -v l="$large_ms" -v a="$small" -v b="$large" -v build="${builds[b]}" \
    'BEGIN { printf "ignore relaunch: %d failing tests cost %.1fx what %d cost (%.1fx is linear) with %s\n", b, l / s, a, b / a, build }'
done
