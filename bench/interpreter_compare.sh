#!/usr/bin/env bash
# Runs the interpreter programs with klcompiler, Lua 5.4 and Python 3 side by side (best of
# N runs each, in alternating rounds) and prints their processor times and the ratios. Each program does
# the same work in the three languages: main-code and procedure loops over integers, a
# floating-point loop, many small calls, recursion, string building and a list.
# The interpreters are called directly (a python3 on PATH may be a wrapper script).
# Usage: bench/interpreter_compare.sh [build-dir] [runs]
# With KL_BASELINE=<another klcompiler>, that one runs too, for a before/after column.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
kl="$build/korvalang/compilers/klcompiler"
python=/usr/bin/python3.11
[ -x "$python" ] || python="$(command -v python3)"
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v bc >/dev/null || missing+=(bc)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
seconds() {  # processor time (user + system) of one run of "$@": steadier than wall time on
  # a shared machine, and the same for every interpreter (none of them uses a second core)
  "$python" -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(r.ru_utime + r.ru_stime)' "$@"
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
header="%-10s %9s %9s %9s %9s %10s"
printf "$header" program klc_s lua_s python_s klc/lua klc/python
[ -n "${KL_BASELINE:-}" ] && printf " %9s %9s" base_s base/klc
echo
for p in loop loop_proc floats calls fib strings list; do
  k="" l="" y="" b=""
  for _ in $(seq "$runs"); do
    k=$(min "$k" "$(seconds "$kl" --run "$here/interpreter/$p.kl")")
    l=$(min "$l" "$(seconds lua5.4 "$here/interpreter/$p.lua")")
    y=$(min "$y" "$(seconds "$python" "$here/interpreter/$p.py")")
    [ -n "${KL_BASELINE:-}" ] && b=$(min "$b" "$(seconds "$KL_BASELINE" --run "$here/interpreter/$p.kl")")
  done
  printf "%-10s %9.3f %9.3f %9.3f %9.2f %10.2f" "$p" "$k" "$l" "$y" "$(echo "$k / $l" | bc -l)" \
    "$(echo "$k / $y" | bc -l)"
  [ -n "$b" ] && printf " %9.3f %9.2f" "$b" "$(echo "$b / $k" | bc -l)"
  echo
done
