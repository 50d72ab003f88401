"""Whole-session benchmark: two scripted sessions, run by whole programs.

fill-heavy:    a uniform 63 x 63 image and REQUESTS requests, each a full
               fill from another start point, the colours alternating 1
               and 0.
display-heavy: a uniform 100 x 100 image and REQUESTS requests whose start
               points lie outside the image, so each shows the image once
               more and changes nothing.

It runs the program, every program given with --against and every
WebAssembly module given with --wasm (under Node's WASI, through
wasi/quarzel-node.mjs) on the same sessions, in one paired run: round
after round, each program once, so that whatever else the machine does
falls on all of them alike. For each session it reports each program's
median wall time and its ratio to the first program's; the same for the
session less its start-up, which is the median wall time of the session
with no request (the process and its runtime starting, the load and one
display); the instructions that valgrind's callgrind counts for the
whole process (the same from run to run) on a session of
CALLGRIND_REQUESTS requests, for native programs only; and the peak
resident memory that GNU time measures. It only reports: no figure makes
it fail.

usage (from the top of the source tree):
  python3 -m bench.session_bench PROGRAM [--against OTHER ...] [--wasm MODULE ...] [--rounds N]
"""

import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

from tests.harness import peak_memory_kib, run_main, uniform_image

REQUESTS = 4000
CALLGRIND_REQUESTS = 400
NODE_RUNNER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "wasi", "quarzel-node.mjs")


def fill_heavy(folder, requests):
    image = uniform_image(folder, "fill63.txt", 63, 63)
    lines = [image]
    for i in range(requests):
        # After each full fill the image is all of the new colour.
        lines += [f"{(i * 7) % 63},{(i * 13) % 63}", "1" if i % 2 == 0 else "0"]
    return lines + ["-1,-1"]


def display_heavy(folder, requests):
    image = uniform_image(folder, "display100.txt", 100, 100)
    lines = [image]
    for i in range(requests):
        lines += [f"{100 + i % 5},{i % 100}", "3"]
    return lines + ["-1,-1"]


SESSIONS = {
    # name: (how to make it, the unit of work, units per request)
    "fill-heavy": (fill_heavy, "popped position", 1 + 4 * 63 * 63),
    "display-heavy": (display_heavy, "displayed pixel", 100 * 100),
}


def write_script(folder, name, lines):
    path = os.path.join(folder, name + ".in")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def instructions(command, script, folder):
    log = os.path.join(folder, "callgrind.log")
    with open(script, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", f"--log-file={log}",
                        f"--callgrind-out-file={os.path.join(folder, 'callgrind.out')}"] + command,
                       stdin=stdin, stdout=subprocess.DEVNULL, check=True)
    with open(log) as f:
        found = re.search(r"Collected\s*:\s*(\d+)", f.read())
    return int(found.group(1)) if found else None


def run_once(command, script):
    with open(script, "rb") as stdin:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def paired_medians(commands, script, rounds):
    """Each command's median wall time on script, over rounds paired rounds."""
    times = [[] for _ in commands]
    for round_ in range(rounds):
        # The order turns each round, so that none is always first.
        order = list(range(len(commands)))
        turn = round_ % len(commands)
        for i in order[turn:] + order[:turn]:
            times[i].append(run_once(commands[i], script))
    return [statistics.median(t) for t in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--against", action="append", default=[], metavar="OTHER",
                        help="another build of the program to run beside it, on the same sessions")
    parser.add_argument("--wasm", action="append", default=[], metavar="MODULE",
                        help="the WebAssembly module, run under Node's WASI by wasi/quarzel-node.mjs, beside it")
    parser.add_argument("--rounds", type=int, default=15, help="rounds of the paired run (default: 15)")
    parser.add_argument("--requests", type=int, default=REQUESTS, help=f"requests a session (default: {REQUESTS})")
    args = parser.parse_args()
    native = [os.path.abspath(p) for p in [args.program] + args.against]
    modules = [os.path.abspath(m) for m in args.wasm]
    commands = [[p] for p in native] + [[NODE_RUNNER, m] for m in modules]
    names = [os.path.relpath(p) for p in native + modules]

    with tempfile.TemporaryDirectory() as folder:
        for session, (make, unit, units_per_request) in SESSIONS.items():
            script = write_script(folder, session, make(folder, args.requests))
            small = write_script(folder, session + "-small", make(folder, CALLGRIND_REQUESTS))
            # The same image shown once and the run ended: the start of
            # the process (and of its runtime), the load and one display.
            empty = write_script(folder, session + "-start", make(folder, 0))
            walls = paired_medians(commands, script, args.rounds)
            starts = paired_medians(commands, empty, args.rounds)
            print(f"{session}: {args.requests} requests, {args.rounds} paired rounds;"
                  f" instructions on {CALLGRIND_REQUESTS} requests")
            print(f"  {'program':<36} {'median ms':>10} {'ratio':>7} {'start ms':>9} {'past start':>11}"
                  f" {'ratio':>7} {'instructions':>14} {'per ' + unit:>22} {'peak KiB':>9}")
            for i, (command, name) in enumerate(zip(commands, names)):
                past, first_past = walls[i] - starts[i], walls[0] - starts[0]
                # Node's own instructions, its compiler's among them, would
                # be most of a module's count: only native programs are counted.
                count = instructions(command, small, folder) if i < len(native) else None
                counted = f"{count:>14,} {count / (CALLGRIND_REQUESTS * units_per_request):>22.2f}" if count else \
                    f"{'-':>14} {'-':>22}"
                _, peak = peak_memory_kib(command, script)
                print(f"  {name:<36} {walls[i] * 1000:>10.1f} {walls[i] / walls[0]:>7.3f} {starts[i] * 1000:>9.1f}"
                      f" {past * 1000:>11.1f} {past / first_past:>7.3f} {counted} {peak or 0:>9}")
    return 0


if __name__ == "__main__":
    run_main(main)
