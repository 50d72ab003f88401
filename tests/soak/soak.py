"""A long run of fill requests on a 100 x 100 image: its memory stays flat.

Two measures, each of a short session and a long one over the same kind
of requests; every run must end with "All done." and status 0.

- The heap, exactly: valgrind's memcheck counts every allocation, and a
  session of HEAP_LONG requests must make as many, of as many bytes, as
  one of HEAP_SHORT. No noise can cross that: a leak of any size in any
  request shows.
- The resident memory, as the kernel counts it for the finished process:
  the smallest peak of a few runs of each session, the long one's at most
  BOUND_KIB above the short one's. One run's peak moves by up to about
  300 KiB with where the system lays the process out, which is why the
  smallest counts and why the bound is well above that. This catches
  growth that is not the heap's (the stack, say).

usage: python3 -m tests.soak.soak PROGRAM --valgrind VALGRIND [--short N] [--long N] [--runs N]

The image holds only colours 0 and 1, and every request answers the
colour prompt with "0 1": a pixel of colour 0 rejects the 0 and takes the
1, while one of colour 1 takes the 0 and leaves the 1 to be read, and
rejected, as a point. So the requests stay in step without the script
having to follow the image. Some of them fill most of the image and
overflow the stack; others point outside it.
"""

import argparse
import os
import random
import re
import subprocess
import tempfile

from tests.harness import Failure, peak_memory_kib, run_main

DONE = b"All done.\n"
BOUND_KIB = 1024
HEAP_SHORT = 100
HEAP_LONG = 2000


# The session runs in the image's folder and types the image's plain name,
# since a name typed is one word and the folder's path may hold a blank.
IMAGE = "soak.txt"


def write_session(folder, requests, seed):
    image = os.path.join(folder, IMAGE)
    rng = random.Random(seed)
    with open(image, "w") as f:
        f.write("100 100\n")
        for _ in range(100):
            f.write("".join(rng.choice("0000001") for _ in range(100)) + "\n")
    script = os.path.join(folder, f"session-{requests}.in")
    with open(script, "w") as f:
        f.write(IMAGE + "\n")
        for i in range(requests):
            kind = i % 10
            if kind == 0:
                x, y = 0, 0
            elif kind == 1:
                x, y = 99, 99
            elif kind == 2:
                x, y = -1, rng.randrange(100)
            else:
                x, y = rng.randrange(100), rng.randrange(100)
            f.write(f"{x},{y}\n0 1\n")
        f.write("-1,-1\n")
    return script


def session_peak_kib(program, script):
    """Run one session; give its peak resident memory in KiB."""
    seen = {"bytes": 0, "tail": b""}

    def follow(chunk):
        seen["bytes"] += len(chunk)
        seen["tail"] = (seen["tail"] + chunk)[-len(DONE):]

    status, peak = peak_memory_kib([program], script, on_output=follow, cwd=os.path.dirname(script))
    if status != 0 or seen["tail"] != DONE or peak is None:
        raise Failure(f"{script}: exit status {status}, output ends with {seen['tail']!r}")
    print(f"{os.path.basename(script)}: {seen['bytes']} bytes of output, peak memory {peak} KiB")
    return peak


def heap_usage(valgrind, program, script, folder):
    """Run one session under memcheck; give (allocations, bytes allocated)."""
    log = os.path.join(folder, "memcheck.log")
    with open(script, "rb") as stdin:
        done = subprocess.run([valgrind, "--tool=memcheck", f"--log-file={log}", program], stdin=stdin,
                              stdout=subprocess.DEVNULL, timeout=600, cwd=folder)
    with open(log) as f:
        found = re.search(r"total heap usage: ([0-9,]+) allocs, [0-9,]+ frees, ([0-9,]+) bytes allocated", f.read())
    if done.returncode != 0 or not found:
        raise Failure(f"{script} under memcheck: exit status {done.returncode}, no heap summary")
    allocations, allocated = (int(n.replace(",", "")) for n in found.groups())
    print(f"{os.path.basename(script)} under memcheck: {allocations} allocations, {allocated} bytes")
    return allocations, allocated


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--valgrind", required=True, help="the valgrind that counts the heap")
    parser.add_argument("--short", type=int, default=1000, help="requests of the short session")
    parser.add_argument("--long", type=int, default=40000, help="requests of the long session")
    parser.add_argument("--runs", type=int, default=3, help="runs of each session; the smallest peak counts")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory() as folder:
        heap_short = heap_usage(args.valgrind, args.program, write_session(folder, HEAP_SHORT, args.seed), folder)
        heap_long = heap_usage(args.valgrind, args.program, write_session(folder, HEAP_LONG, args.seed), folder)
        short = min(session_peak_kib(args.program, write_session(folder, args.short, args.seed))
                    for _ in range(args.runs))
        long = min(session_peak_kib(args.program, write_session(folder, args.long, args.seed))
                   for _ in range(args.runs))
    growth = long - short
    print(f"smallest peak memory: {short} KiB at {args.short} requests, {long} KiB at {args.long}"
          f" ({growth:+} KiB; the bound is {BOUND_KIB} KiB)")
    if heap_long != heap_short:
        raise Failure(f"the heap grows: {heap_short} at {HEAP_SHORT} requests, {heap_long} at {HEAP_LONG}")
    if growth > BOUND_KIB:
        raise Failure("peak memory is not flat")
    print("the heap is the same at both lengths, and the peak memory flat")
    return 0


if __name__ == "__main__":
    run_main(main)
