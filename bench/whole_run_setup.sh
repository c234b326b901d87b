# Sourced by the whole-run benchmark scripts: the build under test, a scratch directory that
# goes when the script ends (its own TMPDIR, so the runs' temporary files stay apart from the
# machine's), bc for the ratios, and the 100 generated one-test files in $work/tests.
# Expects: $1 the build directory (default ../build), $2 the rounds (default 5).
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-5}"
vorantis="$build/bin/vorantis"
export KORVALANG_HOME="$build/korvalang" TMPDIR
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
TMPDIR="$work/tmp"
mkdir -p "$work/tests" "$TMPDIR"
command -v bc >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"; $sudo apt-get install -y bc; }

for i in $(seq -w 1 100); do
  printf 'ProcedureUnit Test%s()\n  Assert(%s + 1 = %s + 1)\nEndProcedure\n' "$i" "$i" "$i" > "$work/tests/t$i.kl"
done

now() { date +%s%N; }
