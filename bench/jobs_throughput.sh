#!/usr/bin/env bash
# Files tested at once: `vorantis /JOBS 2` against `vorantis /JOBS 1` over the same 100
# generated one-test files (two compiler variants each), in alternating rounds, side by side;
# the ratio is the throughput gained. `/JOBS 0` (one per processor core) runs beside them.
# Usage: bench/jobs_throughput.sh [build-dir] [rounds]
set -euo pipefail
source "$(dirname "$0")/whole_run_setup.sh"
# One whole run; a run that does not pass is no measurement.
timed() {
  local s
  s=$(now)
  "$vorantis" "$@" "$work"/tests/*.kl >/dev/null || { echo "vorantis $* failed" >&2; exit 1; }
  echo $(( $(now) - s ))
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

one_ns=0; two_ns=0; all_ns=0
for _ in $(seq "$rounds"); do
  one_ns=$((one_ns + $(timed /JOBS 1)))
  two_ns=$((two_ns + $(timed /JOBS 2)))
  all_ns=$((all_ns + $(timed /JOBS 0)))
done
echo "100 one-test files, 2 variants each, $(nproc) processor cores (mean of $rounds rounds):"
echo "  /JOBS 1:  $((one_ns / rounds / 1000000)) ms"
echo "  /JOBS 2:  $((two_ns / rounds / 1000000)) ms"
echo "  /JOBS 0:  $((all_ns / rounds / 1000000)) ms"
echo "  throughput /JOBS 2 against /JOBS 1: $(ratio $one_ns $two_ns)x"
echo "  throughput /JOBS 0 against /JOBS 1: $(ratio $one_ns $all_ns)x"
