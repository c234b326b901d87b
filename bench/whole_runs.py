#!/usr/bin/env python3
"""Whole `vorantis` runs against the machine's floor, measured side by side in one run:

 1. Per file: one run over FILES one-test files with one variant each, per file, against the
    floor: a static program (bench/spawn_floor.c) started with fork/exec/wait that answers one
    line through pipes, as the compiler and a test program do.
 2. One file of TESTS tests: time and peak memory of the whole run (the largest of Vorantis,
    the compiler and the test program; bench/toolchain_scale.sh splits compile and run).
 3. /IGNORE over one file whose tests all fail, for each count in FAILING: time, and how it
    grows from the first count.

With --old, the `vorantis` of a second build (an earlier version, say) runs beside the first in
every round, with the first build's toolchain, so that the change in Vorantis alone shows.

Usage: bench/whole_runs.py [--old OLD_BUILD] [--rounds N] [--files N] [--tests N]
                           [--failing N,N,...] [BUILD]     (BUILD defaults to ./build)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--old", help="a second build whose vorantis runs beside the first")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--tests", type=int, default=10000)
    parser.add_argument("--failing", default="100,200,300", help="counts, comma-separated")
    return parser.parse_args()


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


def one_test_files(directory, count):
    os.makedirs(directory)
    for n in range(count):
        write(f"{directory}/t{n:04}.kl", f"VorantisOptions(NoUnicode)\nProcedureUnit Test{n}()\n"
              f"  Assert({n} + 1 = {n} + 1)\nEndProcedure\n")
    return sorted(f"{directory}/{name}" for name in os.listdir(directory))


def many_tests_file(path, count, failing):
    body = ["VorantisOptions(NoUnicode)\nGlobal counter\n"]
    check = "Assert(counter < 0, \"fails\")" if failing else "Assert(counter > 0, \"counts\")"
    for n in range(count):
        body.append(f"ProcedureUnit Test{n}()\n  counter = counter + 1\n  {check}\nEndProcedure\n")
    write(path, "".join(body))
    return path


def build_floor(work):
    program = f"{work}/spawn_floor"
    subprocess.run(["cc", "-O2", "-static", "-o", program, f"{HERE}/spawn_floor.c"], check=True)
    return program


def floor_ms(program, count):
    """Mean milliseconds of one start with its handshake, over `count` starts."""
    answer = subprocess.run([program, str(count)], check=True, capture_output=True, text=True)
    return float(answer.stdout) / 1000


def timed_run(command, expected_code, env):
    """Seconds and peak resident megabytes (the largest process) of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != expected_code:
        sys.exit(f"{' '.join(command[:2])} ... ended with {code}, not {expected_code}")
    return elapsed, usage.ru_maxrss / 1024


class Vorantis:
    def __init__(self, build, label, env):
        self.program = os.path.join(os.path.abspath(build), "bin", "vorantis")
        self.label = label
        self.env = env
        if not os.access(self.program, os.X_OK):
            sys.exit(f"no vorantis in {build}")

    def run(self, arguments, expected_code=0):
        return timed_run([self.program, *arguments], expected_code, self.env)


def per_file(runs, floor, files, rounds):
    floors, times = [], {v.label: [] for v in runs}
    for _ in range(rounds):
        floors.append(floor_ms(floor, len(files)))
        for v in runs:
            times[v.label].append(v.run(files)[0] * 1000 / len(files))
    base = statistics.median(floors)
    print(f"Per file: {len(files)} one-test files, one variant (median of {rounds} rounds)")
    print(f"  floor: fork/exec/wait of a static program, one line through pipes  {base:7.2f} ms")
    first = statistics.median(times[runs[0].label])
    for v in runs:
        ms = statistics.median(times[v.label])
        against = f"  {ms / first:5.2f}x {runs[0].label}" if v is not runs[0] else ""
        print(f"  vorantis {v.label:10} {ms:7.2f} ms per file  {ms / base:6.1f}x floor{against}")
    return base


def many_tests(runs, path, count, rounds):
    print(f"One file of {count} tests, one variant (median of {rounds} rounds)")
    for v in runs:
        samples = [v.run([path]) for _ in range(rounds)]
        seconds = statistics.median(s[0] for s in samples)
        peak = max(s[1] for s in samples)
        print(f"  vorantis {v.label:10} {seconds:7.2f} s   peak {peak:7.0f} MB")


def ignore_growth(runs, paths, rounds):
    print(f"/IGNORE over one file whose tests all fail (median of {rounds} rounds)")
    for v in runs:
        seconds = [statistics.median(v.run(["/IGNORE", path], 1)[0] for _ in range(rounds))
                   for _, path in paths]
        growth = "  ".join(f"{count}: {s:6.2f} s ({s / seconds[0]:4.1f}x)"
                           for (count, _), s in zip(paths, seconds))
        print(f"  vorantis {v.label:10} {growth}")


def main():
    args = parse_arguments()
    work = tempfile.mkdtemp(prefix="vorantis_whole_runs_")
    try:
        os.mkdir(f"{work}/tmp")
        env = dict(os.environ, TMPDIR=f"{work}/tmp",
                   KORVALANG_HOME=os.path.join(os.path.abspath(args.build), "korvalang"))
        runs = [Vorantis(args.build, "new", env)]
        if args.old:
            runs.append(Vorantis(args.old, "old", env))
        floor = build_floor(work)
        files = one_test_files(f"{work}/files", args.files)
        many = many_tests_file(f"{work}/many.kl", args.tests, False)
        failing = [(n, many_tests_file(f"{work}/failing{n}.kl", n, True)) for n in map(int, args.failing.split(","))]
        print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} at the start")
        per_file(runs, floor, files, args.rounds)
        many_tests(runs, many, args.tests, args.rounds)
        ignore_growth(runs, failing, args.rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
