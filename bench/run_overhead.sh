#!/usr/bin/env bash
# What Vorantis adds to the work it orders. Measured side by side in alternating rounds:
#  1. `vorantis` over 100 generated one-test files, against a plain script that does the same
#     compiles (klcompiler /STANDBY, one per file and variant) and runs of the same generated
#     programs;
#  2. `vorantis` over one one-test file with a single variant, against one trivial CTest test.
# Usage: bench/run_overhead.sh [build-dir] [rounds]
set -euo pipefail
source "$(dirname "$0")/whole_run_setup.sh"
compiler="$KORVALANG_HOME/compilers/klcompiler"
mkdir -p "$work/generated" "$work/one" "$work/ctest"

for i in $(seq -w 1 100); do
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
