#!/usr/bin/python3.11
"""Per-file cost of the toolchain: one compile request to a standby klcompiler (writing the
executable) and one start of the executable it wrote, for each klcompiler given, measured
side by side in alternating rounds against fork/exec/wait of /bin/true.

Usage: bench/toolchain_per_file.py program.kl klcompiler [klcompiler...] [--rounds N]
The program is compiled as Vorantis would (its directory as the include path); a generated
test program (vorantis /DEBUG file.kl test.kl) shows the cost of a real file. Each executable
is run with "--Vorantis" and an open pipe in VORANTIS_COMMUNICATION_PIPE, as Vorantis runs it.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


class Standby:
    def __init__(self, compiler):
        self.process = subprocess.Popen([compiler, "/STANDBY"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.process.stdout.readline()
        assert self.process.stdout.readline().strip() == "READY"

    def compile(self, source, target):
        directory = os.path.dirname(source) + "/"
        self.process.stdin.write(f"SOURCE\t{source}\nINCLUDEPATH\t{directory}\nTARGET\t{target}\n"
                                 "COMPILE\tONERROR\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "SUCCESS":
            sys.exit(f"compile failed: {answer}")

    def close(self):
        self.process.stdin.write("END\n")
        self.process.stdin.flush()
        self.process.wait()


def run_program(executable):
    read_end, write_end = os.pipe()
    env = dict(os.environ, VORANTIS_COMMUNICATION_PIPE=str(write_end), KORVALANG_SEED="1")
    start = time.perf_counter()
    child = subprocess.Popen([executable, "--Vorantis"], env=env, pass_fds=[write_end],
                             stdout=subprocess.DEVNULL)
    os.close(write_end)
    while os.read(read_end, 65536):
        pass
    child.wait()
    elapsed = time.perf_counter() - start
    os.close(read_end)
    return elapsed


def floor():
    start = time.perf_counter()
    subprocess.run(["/bin/true"])
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    rounds = 200
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = int(args[at + 1])
        del args[at:at + 2]
    source, compilers = os.path.abspath(args[0]), args[1:]
    scratch = tempfile.mkdtemp(prefix="kl_bench_")
    standbys = [Standby(c) for c in compilers]
    compile_times = [[] for _ in compilers]
    run_times = [[] for _ in compilers]
    floors = []
    for r in range(rounds):
        floors.append(floor())
        for k, standby in enumerate(standbys):
            target = f"{scratch}/exe{k}_{r}"
            start = time.perf_counter()
            standby.compile(source, target)
            compile_times[k].append(time.perf_counter() - start)
            run_times[k].append(run_program(target))
            os.unlink(target)
    for standby in standbys:
        standby.close()
    os.rmdir(scratch)
    base = statistics.median(floors)
    print(f"{'klcompiler':50} {'compile ms':>10} {'run ms':>8} {'sum/floor':>9}")
    for k, compiler in enumerate(compilers):
        c, r = statistics.median(compile_times[k]), statistics.median(run_times[k])
        print(f"{compiler[-50:]:50} {c * 1000:10.2f} {r * 1000:8.2f} {(c + r) / base:9.1f}")
    print(f"{'floor: fork/exec/wait of /bin/true':50} {base * 1000:10.2f}")


main()
