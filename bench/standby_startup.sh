#!/usr/bin/env bash
# Start-up of `klcompiler /STANDBY` up to READY (then END) against starting
# /bin/true, measured side by side in alternating rounds; prints the ratio.
# Usage: bench/standby_startup.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-300}"
kl="$build/korvalang/compilers/klcompiler"
command -v bc >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"; $sudo apt-get install -y bc; }
now() { date +%s%N; }
kl_ns=0; true_ns=0
for _ in $(seq 10); do
  s=$(now); for _ in $(seq $((runs / 10))); do "$kl" /STANDBY <<< END >/dev/null; done; e=$(now)
  kl_ns=$((kl_ns + e - s))
  s=$(now); for _ in $(seq $((runs / 10))); do /bin/true <<< END; done; e=$(now)
  true_ns=$((true_ns + e - s))
done
echo "klcompiler /STANDBY: $((kl_ns / runs / 1000)) us per start"
echo "/bin/true:           $((true_ns / runs / 1000)) us per start"
echo "ratio: $(echo "$kl_ns / $true_ns" | bc -l | cut -c1-5)"
