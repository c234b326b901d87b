#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is formatted as .clang-format says;
# prints what differs and exits 1 when any is not. Installs clang-format when it is missing.
# To format a file: clang-format -i <file>
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

if ! command -v clang-format >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y clang-format
fi

git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror
