#!/usr/bin/env python3
"""Run the program on one end-to-end case and compare every byte.

A case is a folder holding the standard input to type (stdin), what the
program must write (expected_stdout, expected_stderr) and its exit status
(expected_status), next to the image files that stdin names. The program
runs inside that folder, so stdin names its images by their plain names.
"""

import argparse
import os
import subprocess
import sys
import tempfile


def read(path):
    with open(path, "rb") as f:
        return f.read()


def show_difference(name, expected, actual):
    for at, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            break
    else:
        at = min(len(expected), len(actual))
    start = max(0, at - 60)
    print(f"{name} differs at byte {at} (expected {len(expected)} bytes, got {len(actual)}):")
    print(f"  expected ...{expected[start:at + 60]!r}")
    print(f"  actual   ...{actual[start:at + 60]!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--valgrind", help="run under this valgrind's memcheck")
    parser.add_argument("program")
    parser.add_argument("case")
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    case = os.path.abspath(args.case)
    command = [program]
    log = None
    if args.valgrind:
        log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False)
        log.close()
        command = [args.valgrind, "--tool=memcheck", "--quiet", "--error-exitcode=99",
                   "--leak-check=full", "--errors-for-leak-kinds=definite,indirect,possible",
                   f"--log-file={log.name}"] + command

    run = subprocess.run(command, cwd=case, input=read(os.path.join(case, "stdin")),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)

    failed = False
    for name, actual in (("expected_stdout", run.stdout), ("expected_stderr", run.stderr)):
        expected = read(os.path.join(case, name))
        if actual != expected:
            show_difference(name, expected, actual)
            failed = True
    status = int(read(os.path.join(case, "expected_status")).decode().strip())
    if run.returncode != status:
        print(f"exit status {run.returncode}, expected {status}")
        failed = True
    if log is not None:
        report = read(log.name).decode(errors="replace")
        os.unlink(log.name)
        if report.strip():
            print("memcheck reported:")
            print(report)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
