#!/usr/bin/env bash
# What Vorantis adds to the work it orders. Measured side by side in alternating rounds:
#  1. `vorantis` over 100 generated one-test files, against a plain script that does the same
#     compiles (klcompiler /STANDBY, one per file and variant) and runs of the same generated
#     programs;
#  2. `vorantis` over one one-test file with a single variant, against one trivial CTest test.
# Usage: bench/run_overhead.sh [build-dir] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-5}"
vorantis="$build/bin/vorantis"
export KORVALANG_HOME="$build/korvalang" TMPDIR
compiler="$KORVALANG_HOME/compilers/klcompiler"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
TMPDIR="$work/tmp"
mkdir -p "$work/tests" "$work/generated" "$work/one" "$work/ctest" "$TMPDIR"
command -v bc >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"; $sudo apt-get install -y bc; }

for i in $(seq -w 1 100); do
  printf 'ProcedureUnit Test%s()\n  Assert(%s + 1 = %s + 1)\nEndProcedure\n' "$i" "$i" "$i" > "$work/tests/t$i.kl"
  # The generated program of each file, exactly as Vorantis compiles it.
  "$vorantis" /DEBUG "$work/generated/t$i.kl" "$work/tests/t$i.kl" >/dev/null
done
printf 'VorantisOptions(NoUnicode)\nProcedureUnit Only()\n  Assert(#True)\nEndProcedure\n' > "$work/one/one.kl"
echo 'add_test(trivial "/bin/true")' > "$work/ctest/CTestTestfile.cmake"

# The same compiles and runs without Vorantis: the program writes its messages to /dev/null.
plain_run() (
  cd "$work/tests"
  local exe="$TMPDIR/plain" request
  for i in $(seq -w 1 100); do
    request=$(printf 'SOURCE\t%s\nINCLUDEPATH\t%s/\nTARGET\t%s\nCOMPILE\tONERROR\nEND' \
      "$work/generated/t$i.kl" "$work/tests" "$exe")
    for options in "" "/UNICODE"; do
      "$compiler" /STANDBY $options <<< "$request" >/dev/null
      VORANTIS_COMMUNICATION_PIPE=3 "$exe" --Vorantis 3>/dev/null >/dev/null
    done
  done
  rm -f "$exe"
)

now() { date +%s%N; }
timed() { local s; s=$(now); "$@" >/dev/null; echo $(( $(now) - s )); }
ratio() { echo "scale=3; $1 / $2" | bc -l; }

v_ns=0; p_ns=0; one_ns=0; ctest_ns=0
for _ in $(seq "$rounds"); do
  v_ns=$((v_ns + $(timed "$vorantis" "$work"/tests/*.kl)))
  p_ns=$((p_ns + $(timed plain_run)))
  for _ in $(seq 10); do
    one_ns=$((one_ns + $(timed "$vorantis" "$work/one/one.kl")))
    ctest_ns=$((ctest_ns + $(timed ctest --test-dir "$work/ctest" -Q)))
  done
done
echo "100 one-test files, 2 variants each (mean of $rounds rounds):"
echo "  vorantis:      $((v_ns / rounds / 1000000)) ms"
echo "  plain script:  $((p_ns / rounds / 1000000)) ms"
echo "  ratio vorantis / plain: $(ratio $v_ns $p_ns)"
echo "one one-test file, one variant, against one trivial CTest test (mean of $((rounds * 10))):"
echo "  vorantis:      $((one_ns / rounds / 10000)) us"
echo "  ctest:         $((ctest_ns / rounds / 10000)) us"
echo "  ratio vorantis / ctest: $(ratio $one_ns $ctest_ns)"
