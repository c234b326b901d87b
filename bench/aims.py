#!/usr/bin/env python3
"""Every speed aim of Vorantis and its toolchain, each with its figure, its target and whether it
is met, measured in one run; where an aim is a ratio, both sides run in alternating rounds and
the median of each side is taken, so that the machine's load falls on both alike.

  per file, one worker      one-test files, per file, against the floor: a static program
                            started and answering one line through pipes, twice per file
                            (compile + run; bench/spawn_floor.c)
  per file, /JOBS 2         the same files with two workers, against the same floor
  /JOBS 2 throughput        against two one-worker runs at once, over the two halves
  lists, maps, floats       against Lua 5.4 (bench/interpreter_compare.sh)
  memory per test           peak memory of compiling and of running a file of many tests,
                            less that of a file of one test, per test
  page faults per file      over the one-test files: Vorantis, klcompiler and the test
                            programs, and each of them
  /IGNORE relaunch          400 failing tests against 100

Usage: bench/aims.py [--quick] [--rounds N] [--only AIM ...] [BUILD]     (BUILD defaults to
./build, configured with -DVORANTIS_BENCHMARKS=ON). --quick measures with small sizes and one
round: it shows that the command works, and its figures mean little. --only measures the aims
named (per-file, throughput, interpreter, memory, page-faults, ignore) and no others.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from whole_runs import build_floor, floor_ms, many_tests_file, one_test_files  # noqa: E402

KB = 1024
# The aims by name, in the order they are measured.
AIMS = ("per-file", "throughput", "interpreter", "memory", "page-faults", "ignore")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--quick", action="store_true", help="small sizes, one round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", nargs="+", choices=AIMS, default=AIMS, metavar="AIM",
                        help="measure only these: " + ", ".join(AIMS))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if args.quick:
        args.rounds, args.files, args.tests, args.failing = 1, 4, 200, (4, 16)
    else:
        args.files, args.tests, args.failing = 100, 100000, (100, 400)
    return args


class Usage:
    """Seconds, peak resident kilobytes and page faults of one command (with what it waited
    for), which must end with `code`."""

    def __init__(self, command, env, code=0, cwd=None, stdin=None, pass_fds=()):
        start = time.perf_counter()
        child = subprocess.Popen(command, env=env, cwd=cwd, stdin=stdin,
                                 stdout=subprocess.DEVNULL, pass_fds=pass_fds)
        _, status, usage = os.wait4(child.pid, 0)
        self.seconds = time.perf_counter() - start
        self.peak_kb = usage.ru_maxrss
        self.faults = usage.ru_minflt + usage.ru_majflt
        ended = os.waitstatus_to_exitcode(status)
        if ended != code:
            sys.exit(f"{' '.join(command[:3])} ... ended with {ended}, not {code}")


def run_test_program(command, env, directory, code=0):
    """A test program started as Vorantis starts it (`command`: the executable, or a command
    that runs it, which gets the option), its messages going to /dev/null; it must end with
    `code`."""
    command = [command] if isinstance(command, str) else command
    with open(os.devnull, "wb") as sink:
        return Usage([*command, "--Vorantis"],
                     dict(env, VORANTIS_COMMUNICATION_PIPE=str(sink.fileno())), code,
                     cwd=directory, pass_fds=(sink.fileno(),))


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.vorantis = os.path.join(args.build, "bin", "vorantis")
        self.compiler = os.path.join(args.build, "korvalang", "compilers", "klcompiler")
        for program in (self.vorantis, self.compiler):
            if not os.access(program, os.X_OK):
                sys.exit(f"no {program}: build with the README's commands first")
        os.mkdir(f"{work}/tmp")
        self.env = dict(os.environ, TMPDIR=f"{work}/tmp",
                        KORVALANG_HOME=os.path.join(args.build, "korvalang"))
        self.files = one_test_files(f"{work}/files", args.files)
        self.floor = build_floor(work)

    def report(self, aim, figure, target, met, note=""):
        """One line: the aim, its figure, its target and "met" or "not met" ("-" for a figure
        shown beside the aims that has none of its own)."""
        verdict = "-" if met is None else "met" if met else "not met"
        line = f"{aim:<44} {figure:>10}  target {target:<8} {verdict}"
        print(line + (f"  ({note})" if note else ""), flush=True)

    def run(self, arguments, code=0):
        return Usage([self.vorantis, *arguments], self.env, code)

    def floor_per_file(self):
        return 2 * floor_ms(self.floor, len(self.files)) / 1000

    def per_file(self):
        """(a) and (b): one worker and two, each against the floor in the same rounds."""
        floors, one, two = [], [], []
        count = len(self.files)
        for _ in range(self.args.rounds):
            floors.append(self.floor_per_file())
            one.append(self.run(["/JOBS", "1", *self.files]).seconds / count)
            two.append(self.run(["/JOBS", "2", *self.files]).seconds / count)
        floor = statistics.median(floors)
        a = statistics.median(one) / floor
        b = statistics.median(two) / floor
        note = f"floor {floor * 1000:.2f} ms per file, {count} one-test files"
        self.report("one file, one test, one worker / floor", f"{a:.2f}x", "<= 2x", a <= 2, note)
        self.report("one file, one test, /JOBS 2 / floor", f"{b:.2f}x", "<= 1.7x", b <= 1.7)

    def halves_at_once(self):
        half = len(self.files) // 2
        start = time.perf_counter()
        runs = [subprocess.Popen([self.vorantis, "/JOBS", "1", *part], env=self.env,
                                 stdout=subprocess.DEVNULL)
                for part in (self.files[:half], self.files[half:])]
        if any(run.wait() != 0 for run in runs):
            sys.exit("a one-worker run over half of the files failed")
        return time.perf_counter() - start

    def throughput(self):
        """(c): the same files, one run with two workers against two one-worker runs at once."""
        two, halves = [], []
        for _ in range(self.args.rounds):
            two.append(self.run(["/JOBS", "2", *self.files]).seconds)
            halves.append(self.halves_at_once())
        c = statistics.median(halves) / statistics.median(two)
        self.report("/JOBS 2 throughput / two one-worker runs", f"{c:.2f}x", ">= 0.95x", c >= 0.95)

    def interpreter(self):
        """(d): bench/interpreter_compare.sh's ratios to Lua of the list, map and float
        programs, from its `ratio <program> klc/lua <figure>` lines."""
        rounds = "1" if self.args.quick else str(self.args.rounds)
        text = subprocess.run(["bash", f"{HERE}/interpreter_compare.sh", self.args.build, rounds],
                              check=True, capture_output=True, text=True).stdout
        ratios = {m[1]: float(m[2]) for m in re.finditer(r"^ratio (\S+) klc/lua (\S+)$", text, re.M)}
        for program, ratio in ratios.items():
            aimed = program in ("list", "map", "floats")
            self.report(f"{program} program / Lua 5.4", f"{ratio:.2f}x",
                        "<= 1.5x" if aimed else "-", ratio <= 1.5 if aimed else None,
                        "" if aimed else "no aim of its own: kept within its figure")

    def generated(self, tests, name, failing=False):
        """The program Vorantis generates for a file of `tests` tests, passing or failing."""
        source = many_tests_file(f"{self.work}/{name}.kl", tests, failing)
        program = f"{self.work}/{name}.generated.kl"
        self.run(["/DEBUG", program, source], 1 if failing else 0)
        return program

    def compiled(self, program):
        """The executable of generated program `program`."""
        executable = program[:-3]
        Usage([self.compiler, program, "-o", executable], self.env)
        return executable

    def own_peak_kb(self, command, run):
        """Peak kilobytes of `command` alone, as /usr/bin/time reports it: the peak that a
        process started from here reports includes this script's resident size, which it
        keeps through the exec and which would hide the few megabytes of a file of one test.
        `run` starts the command it is given."""
        if not os.access("/usr/bin/time", os.X_OK):
            return run(command).peak_kb
        report = f"{self.work}/peak"
        run(["/usr/bin/time", "-f", "%M", "-o", report, *command])
        with open(report) as peak:
            return int(peak.read().split()[-1])

    def compile_and_run(self, program):
        """Peak kilobytes of compiling `program` and of running it as Vorantis does (its
        messages go to /dev/null)."""
        executable = program[:-3]
        compiled = self.own_peak_kb([self.compiler, program, "-o", executable],
                                    lambda command: Usage(command, self.env))
        ran = self.own_peak_kb([executable],
                               lambda command: run_test_program(command, self.env, self.work))
        os.remove(executable)
        return compiled, ran

    def memory(self):
        """(e): per test, beyond what a file of one test needs."""
        empty = self.compile_and_run(self.generated(1, "one"))
        full = self.compile_and_run(self.generated(self.args.tests, "many"))
        for part, base, peak in zip(("compiler", "test program"), empty, full):
            per_test = (peak - base) * KB / (self.args.tests - 1)
            self.report(f"memory per test in the {part}", f"{per_test / KB:.2f} KB", "<= 1.5 KB",
                        per_test <= 1.5 * KB,
                        f"{self.args.tests} tests: {peak / KB:.0f} MB, one test {base / KB:.0f} MB")

    def page_faults(self):
        """(f): the whole run's faults per file, and each process's share: the compiler's
        from one standby session compiling a file's generated program as often as there are
        files, the test programs' from running that program as often, Vorantis's the rest."""
        count = len(self.files)
        whole = self.run(["/JOBS", "1", *self.files]).faults
        program = f"{self.work}/files.generated.kl"
        self.run(["/DEBUG", program, self.files[0]])
        directory = os.path.dirname(self.files[0]) + "/"
        executable = f"{self.work}/files.generated"
        request = (f"SOURCE\t{program}\nINCLUDEPATH\t{directory}\nTARGET\t{executable}\n"
                   "COMPILE\tONERROR\n") * count + "END\n"
        with tempfile.TemporaryFile("w+") as requests:
            requests.write(request)
            requests.seek(0)
            compiler = Usage([self.compiler, "/STANDBY"], self.env, stdin=requests).faults
        programs = sum(run_test_program(executable, self.env, directory).faults
                       for _ in range(count))
        total = whole / count
        shares = (f"vorantis {(whole - compiler - programs) / count:.0f}, klcompiler "
                  f"{compiler / count:.0f}, test program {programs / count:.0f}")
        self.report("page faults per file, three processes", f"{total:.0f}", "<= 100",
                    total <= 100, shares)

    def ignore_relaunch(self):
        """(g): /IGNORE over one file whose tests all fail, the larger count against the
        smaller in the same rounds; a relaunch that cost only the tests it runs would make the
        ratio that of the counts. Beside it, in the same rounds, the test program alone, as
        its first launch runs (every test there): how much a launch grows with the file
        without Vorantis."""
        low, high = self.args.failing
        counts = (low, high)
        programs = {n: self.generated(n, f"failing{n}", True) for n in counts}
        executables = {n: self.compiled(programs[n]) for n in counts}
        times, faults, alone = ({n: [] for n in counts} for _ in range(3))
        for _ in range(self.args.rounds):
            for n in counts:
                usage = self.run(["/IGNORE", f"{self.work}/failing{n}.kl"], 1)
                times[n].append(usage.seconds)
                faults[n].append(usage.faults)
                alone[n].append(run_test_program(executables[n], self.env, self.work, 1).seconds)
        g = statistics.median(times[high]) / statistics.median(times[low])
        linear = high / low
        # One launch per failing test: what a launch costs at each count tells where the
        # growth is, time and page faults (the memory a launch touches) alike.
        per_launch = ", ".join(
            f"{statistics.median(times[n]) / n * 1000:.1f} ms and "
            f"{statistics.median(faults[n]) / n:.0f} page faults per launch at {n}"
            for n in counts)
        program_alone = " and ".join(f"{statistics.median(alone[n]) * 1000:.1f} ms at {n}"
                                     for n in counts)
        self.report(f"/IGNORE, {high} failing tests / {low}", f"{g:.2f}x", f"<= {linear:.0f}x",
                    g <= linear, f"the ratio of the counts: each relaunch costs the tests it runs; "
                    f"{per_launch}; the test program alone, one launch: {program_alone}")

def main():
    args = parse_arguments()
    work = tempfile.mkdtemp(prefix="vorantis_aims_")
    try:
        bench = Bench(args, work)
        print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} at the start; "
              f"median of {args.rounds} round(s){', quick: the figures mean little' if args.quick else ''}")
        measures = {"per-file": bench.per_file, "throughput": bench.throughput,
                    "interpreter": bench.interpreter, "memory": bench.memory,
                    "page-faults": bench.page_faults, "ignore": bench.ignore_relaunch}
        for aim in AIMS:
            if aim in args.only:
                measures[aim]()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
