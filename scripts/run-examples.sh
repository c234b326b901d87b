#!/usr/bin/env bash
# Sets everything up, builds, and runs Vorantis over the examples with the bundled compiler.
# Exits 0 when every example passed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
bash "$top/scripts/setup.sh" "$build"
export KORVALANG_HOME="$build/korvalang"
cd "$top"
"$build/bin/vorantis" /VERBOSE examples/*.kl
