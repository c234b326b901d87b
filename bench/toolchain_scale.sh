#!/usr/bin/env bash
# Time and peak memory of the toolchain on large inputs, for each klcompiler given:
#  - a 10 MB source of ordinary code (procedures, loops, strings, structures), compiled;
#  - a test file of 10,000 tests as Vorantis generates its program (vorantis /DEBUG), compiled
#    and run (without Vorantis: the framework prints its commands).
# Then, per klcompiler, one line "memory per test: compiler N B, program N B": the growth of
# the peak from a 1-test to the 10,000-test program, per test.
# Usage: bench/toolchain_scale.sh [build-dir] [klcompiler...]
# (default: the build's klcompiler). Needs /usr/bin/time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
shift || true
compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=("$build/korvalang/compilers/klcompiler")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# About 10 MB of varied code: 20,000 copies of one procedure of ~500 bytes.
python3 - "$work/big.kl" <<'EOF'
import sys
block = '''Structure Point{n}
  x.d
  y.d
  name$
EndStructure
Procedure.d Walk{n}(steps, scale.d = 1.5)
  Protected p.Point{n}, total.d, i, text$ = "start"
  For i = 1 To steps
    p\\x = p\\x + i * scale
    p\\y = p\\y - i / 2.0
    If i % 3 = 0 And p\\x > 10
      text$ = text$ + Str(i) + ","
    ElseIf i % 5 = 0
      total = total + Sqr(p\\x * p\\x + p\\y * p\\y)
    EndIf
  Next
  ProcedureReturn total + Len(text$)
EndProcedure
x{n}.d = Walk{n}(3)
'''
with open(sys.argv[1], "w") as out:
    for n in range(20000):
        out.write(block.replace("{n}", str(n)))
EOF

# 10,000 tests, each with an assertion, through Vorantis's generated program.
python3 - "$work/many.kl" <<'EOF'
import sys
with open(sys.argv[1], "w") as out:
    out.write("Global counter\n")
    for n in range(10000):
        out.write(f"ProcedureUnit Test{n}()\n  counter = counter + 1\n  Assert(counter > 0, \"counts\")\nEndProcedure\n")
EOF
KORVALANG_HOME="$build/korvalang" "$build/bin/vorantis" /DEBUG "$work/generated.kl" "$work/many.kl" >/dev/null
printf 'ProcedureUnit Test0()\n  Assert(1 > 0, "counts")\nEndProcedure\n' >"$work/one.kl"
KORVALANG_HOME="$build/korvalang" "$build/bin/vorantis" /DEBUG "$work/generated1.kl" "$work/one.kl" >/dev/null

measure() {  # prints "seconds peak-MB" of "$@"; leaves the peak in KB in $kb
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r seconds kb <"$work/time"
  printf "%8.2f s %8.0f MB" "$seconds" "$((kb / 1024))"
}

per_test=()
printf "%-42s %-30s %-30s %-30s\n" klcompiler "compile 10 MB source" "compile 10,000 tests" "run 10,000 tests"
for kl in "${compilers[@]}"; do
  printf "%-42s " "$(basename "$(dirname "$(dirname "$kl")")")"
  measure "$kl" "$work/big.kl" -o "$work/big"
  printf "        "
  measure "$kl" "$work/generated.kl" -o "$work/generated"
  compile_kb=$kb
  printf "        "
  measure "$work/generated"
  run_kb=$kb
  echo
  measure "$kl" "$work/generated1.kl" -o "$work/generated1" >/dev/null
  compile1_kb=$kb
  measure "$work/generated1" >/dev/null
  per_test+=("$kl: memory per test: compiler $(((compile_kb - compile1_kb) * 1024 / 9999)) B, program $(((run_kb - kb) * 1024 / 9999)) B")
  rm -f "$work/big" "$work/generated" "$work/generated1"
done
printf "%s\n" "${per_test[@]}"
echo "10 MB source: $(wc -c <"$work/big.kl") bytes; generated 10,000-test program: $(wc -c <"$work/generated.kl") bytes"
