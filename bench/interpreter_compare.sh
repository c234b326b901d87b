#!/usr/bin/env bash
# Runs the four interpreter programs with klcompiler, Lua 5.4 and Python 3 side by
# side (best of N runs each) and prints the times and the ratios.
# Usage: bench/interpreter_compare.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
kl="$build/korvalang/compilers/klcompiler"
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v python3 >/dev/null || missing+=(python3)
command -v bc >/dev/null || missing+=(bc)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
best() {  # best wall time in seconds of "$@" over $runs runs
  local b=""
  for _ in $(seq "$runs"); do
    local s e t
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
printf "%-8s %10s %10s %10s %10s %10s\n" program klc_s lua_s python_s klc/lua klc/python
for p in fib loop strings list; do
  k=$(best "$kl" --run "$here/interpreter/$p.kl")
  l=$(best lua5.4 "$here/interpreter/$p.lua")
  y=$(best python3 "$here/interpreter/$p.py")
  printf "%-8s %10.3f %10.3f %10.3f %10.2f %10.2f\n" "$p" "$k" "$l" "$y" "$(echo "$k / $l" | bc -l)" "$(echo "$k / $y" | bc -l)"
done
