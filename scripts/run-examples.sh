#!/usr/bin/env bash
# Sets everything up, builds, and runs Vorantis over the examples with the bundled compiler.
# Exits 0 when every example passed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
# Only the runner and the toolchain (its residents and subsystems are laid out when the build
# is configured): the tests and benchmarks are scripts/test.sh's business.
bash "$top/scripts/setup.sh" "$build" -- vorantis klcompiler
export KORVALANG_HOME="$build/korvalang"
cd "$top"
"$build/bin/vorantis" /VERBOSE examples/*.kl
