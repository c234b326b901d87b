#!/usr/bin/env bash
# Runs the interpreter programs with klcompiler, Lua 5.4 and Python 3 side by side and prints
# the median wall time of each whole program (start to exit, measured by hyperfine) and the
# ratios. Each round runs every interpreter once, one after the other, so that a shared
# machine's load falls on all of them alike. Each program does the same work in the three
# languages: main-code and procedure loops over integers, a floating-point loop, many small
# calls, recursion, string building, a list and a map.
# The interpreters are called directly (a python3 on PATH may be a wrapper script).
# Usage: bench/interpreter_compare.sh [build-dir] [rounds]
# With KL_BASELINE=<another klcompiler>, that one runs too, for a before/after column.
# The last lines, one per program, are `ratio <program> klc/lua <figure>` for other scripts.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rounds="${2:-5}"
kl="$build/korvalang/compilers/klcompiler"
python=/usr/bin/python3.11
[ -x "$python" ] || python="$(command -v python3)"
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v hyperfine >/dev/null || missing+=(hyperfine)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
programs=(loop loop_proc floats calls fib strings list map)
for p in "${programs[@]}"; do
  src="$here/interpreter/$p"
  commands=("$kl --run $src.kl" "lua5.4 $src.lua" "$python $src.py")
  [ -n "${KL_BASELINE:-}" ] && commands+=("$KL_BASELINE --run $src.kl")
  for r in $(seq "$rounds"); do
    hyperfine -N --style none --runs 1 --export-json "$work/$p.$r.json" "${commands[@]}" >/dev/null
  done
done
"$python" - "$work" "$rounds" "${KL_BASELINE:+base}" "${programs[@]}" <<'EOF'
import json, statistics, sys
work, rounds, base, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
head = f"{'program':<10} {'klc_s':>9} {'lua_s':>9} {'python_s':>9} {'klc/lua':>9} {'klc/python':>10}"
print(head + (f" {'base_s':>9} {'base/lua':>9} {'base/klc':>9}" if base else ""))
ratios = []
for p in programs:
    times = [[] for _ in range(4 if base else 3)]
    for r in range(1, rounds + 1):
        with open(f"{work}/{p}.{r}.json") as f:
            for k, result in enumerate(json.load(f)["results"]):
                times[k] += result["times"]
    k, l, y, *b = [statistics.median(t) for t in times]
    line = f"{p:<10} {k:9.3f} {l:9.3f} {y:9.3f} {k / l:9.2f} {k / y:10.2f}"
    if b:
        line += f" {b[0]:9.3f} {b[0] / l:9.2f} {b[0] / k:9.2f}"
    print(line)
    ratios.append(f"ratio {p} klc/lua {k / l:.2f}")
print("\n".join(ratios))
EOF
