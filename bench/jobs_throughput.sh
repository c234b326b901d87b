#!/usr/bin/env bash
# Files tested at once: `vorantis /JOBS 2` against `vorantis /JOBS 1` over the same 100
# generated one-test files (two compiler variants each), in alternating rounds, side by side;
# the ratio is the throughput gained. `/JOBS 0` (one per processor core) runs beside them.
# Usage: bench/jobs_throughput.sh [build-dir] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-5}"
vorantis="$build/bin/vorantis"
export KORVALANG_HOME="$build/korvalang" TMPDIR
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
TMPDIR="$work/tmp"
mkdir -p "$work/tests" "$TMPDIR"
command -v bc >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"; $sudo apt-get install -y bc; }

for i in $(seq -w 1 100); do
  printf 'ProcedureUnit Test%s()\n  Assert(%s + 1 = %s + 1)\nEndProcedure\n' "$i" "$i" "$i" > "$work/tests/t$i.kl"
done

now() { date +%s%N; }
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
