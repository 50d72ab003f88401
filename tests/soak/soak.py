"""A long run of fill requests on a 100 x 100 image: its peak memory stays flat.

The program runs a short session and a long one over the same kind of
requests, each a few times, and the smallest peak resident memory of each
(as the kernel counts it for the finished process) is compared: the long
session's may exceed the short one's by less than BOUND_KIB. Every run
must end with "All done." and status 0.

One run's peak moves by up to about 200 KiB from run to run with where
the system lays out the process, which is why the smallest of several
counts. The fill's points do not come from the heap but from a fixed
pool, whose running dry the unit tests would catch; a leak of the
smallest block the C library's heap hands out (32 bytes on 64-bit
glibc) per request would add about 1.2 MiB between 1,000 and 40,000
requests: several times the bound.

usage: python3 -m tests.soak.soak PROGRAM [--short N] [--long N] [--runs N]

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
import sys
import tempfile

from tests.harness import peak_memory_kib

DONE = b"All done.\n"
BOUND_KIB = 256


def write_session(folder, requests, seed):
    image = os.path.join(folder, "soak.txt")
    rng = random.Random(seed)
    with open(image, "w") as f:
        f.write("100 100\n")
        for _ in range(100):
            f.write("".join(rng.choice("0000001") for _ in range(100)) + "\n")
    script = os.path.join(folder, f"session-{requests}.in")
    with open(script, "w") as f:
        f.write(image + "\n")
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

    status, peak = peak_memory_kib([program], script, on_output=follow)
    if status != 0 or seen["tail"] != DONE or peak is None:
        sys.exit(f"{script}: exit status {status}, output ends with {seen['tail']!r}")
    print(f"{os.path.basename(script)}: {seen['bytes']} bytes of output, peak memory {peak} KiB")
    return peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--short", type=int, default=1000, help="requests of the short session")
    parser.add_argument("--long", type=int, default=40000, help="requests of the long session")
    parser.add_argument("--runs", type=int, default=3, help="runs of each session; the smallest peak counts")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        short = min(session_peak_kib(args.program, write_session(folder, args.short, args.seed))
                    for _ in range(args.runs))
        long = min(session_peak_kib(args.program, write_session(folder, args.long, args.seed))
                   for _ in range(args.runs))
    growth = long - short
    print(f"smallest peak memory: {short} KiB at {args.short} requests, {long} KiB at {args.long}"
          f" ({growth:+} KiB; the bound is {BOUND_KIB} KiB)")
    if growth >= BOUND_KIB:
        sys.exit("peak memory is not flat")


if __name__ == "__main__":
    main()
