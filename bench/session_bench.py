#!/usr/bin/env python3
"""Whole-session benchmark: two scripted sessions run by the real program.

fill-heavy:    a uniform 63 x 63 image and 400 requests, each a full fill
               from another start point, the colours alternating 1 and 0.
display-heavy: a uniform 100 x 100 image and 400 requests whose start
               points lie outside the image, so each shows the image once
               more and changes nothing.

For each it reports the instructions that valgrind's callgrind counts for
the whole process (the same from run to run), the best wall time of a few
plain runs, and the peak resident memory that GNU time measures.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

REQUESTS = 400
# What a careful implementation reaches: instructions for the whole
# process, and peak memory in KiB.
TARGETS = {"fill-heavy": 285_000_000, "display-heavy": 12_000_000}
MEMORY_TARGET_KIB = 4096


def uniform_image(folder, name, size):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(f"{size} {size}\n" + ("0" * size + "\n") * size)
    return path


def fill_heavy(folder):
    image = uniform_image(folder, "fill63.txt", 63)
    lines = [image]
    for i in range(REQUESTS):
        # After each full fill the image is all of the new colour.
        lines += [f"{(i * 7) % 63},{(i * 13) % 63}", "1" if i % 2 == 0 else "0"]
    return image, lines + ["-1,-1"]


def display_heavy(folder):
    image = uniform_image(folder, "display100.txt", 100)
    lines = [image]
    for i in range(REQUESTS):
        lines += [f"{100 + i % 5},{i % 100}", "3"]
    return image, lines + ["-1,-1"]


def write_script(folder, name, lines):
    path = os.path.join(folder, name + ".in")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def instructions(program, script, folder):
    log = os.path.join(folder, "callgrind.log")
    with open(script, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", f"--log-file={log}",
                        f"--callgrind-out-file={os.path.join(folder, 'callgrind.out')}", program],
                       stdin=stdin, stdout=subprocess.DEVNULL, check=True)
    found = re.search(r"Collected\s*:\s*(\d+)", open(log).read())
    if not found:
        sys.exit("callgrind reported no count")
    return int(found.group(1))


def best_wall_time(program, script, runs):
    best = float("inf")
    for _ in range(runs):
        with open(script, "rb") as stdin:
            start = time.perf_counter()
            subprocess.run([program], stdin=stdin, stdout=subprocess.DEVNULL, check=True)
            best = min(best, time.perf_counter() - start)
    return best


def peak_memory_kib(program, script, folder):
    measured = os.path.join(folder, "rss")
    with open(script, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measured, program],
                       stdin=stdin, stdout=subprocess.DEVNULL, check=True)
    return int(open(measured).read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=5, help="plain runs to time")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    print(f"{'session':<14} {'instructions':>14} {'target':>13} {'wall ms':>9} {'peak KiB':>9}")
    within = True
    with tempfile.TemporaryDirectory() as folder:
        for name, make in (("fill-heavy", fill_heavy), ("display-heavy", display_heavy)):
            _, lines = make(folder)
            script = write_script(folder, name, lines)
            count = instructions(program, script, folder)
            wall = best_wall_time(program, script, args.runs)
            peak = peak_memory_kib(program, script, folder)
            ok = count <= TARGETS[name] and peak <= MEMORY_TARGET_KIB
            within = within and ok
            print(f"{name:<14} {count:>14,} {TARGETS[name]:>13,} {wall * 1000:>9.1f} {peak:>9}"
                  f"{'' if ok else '   over target'}")
    return 0 if within else 1


if __name__ == "__main__":
    sys.exit(main())
