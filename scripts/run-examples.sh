#!/usr/bin/env bash
# Sets everything up and runs Vorantis.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
bash "$top/scripts/setup.sh" "$build"
"$build/bin/vorantis" /VERSION
"$build/bin/vorantis" /?
