"""Run the program on one end-to-end case and compare every byte.

A case is a folder holding the standard input to type (stdin) and what
the program must write to standard output (expected_stdout); and, where
they are not the usual, what it must write to standard error
(expected_stderr; else nothing) and its exit status (expected_status;
else 0). The program runs in the folder of test images, tests/e2e/images,
so stdin names an image by its plain name.

A case whose outcome rests on the system's own limits (the longest file
name, say) may carry another expectation for one system beside the usual
one, as expected_stdout.windows and so on; --system picks it.

Run it from the top of the source tree:
  python3 -m tests.e2e.run_case build/release/quarzel tests/e2e/cases/typical_request
  python3 -m tests.e2e.run_case --valgrind /usr/bin/valgrind build/release/quarzel tests/e2e/cases/typical_request
  python3 -m tests.e2e.run_case --record build/release/quarzel tests/e2e/cases/my_new_case

--record writes the expected files of a new case from what the program
does, for review before they are committed: expected_stdout, and the
other two only where they are not the usual. It leaves existing expected
files alone unless --force is given as well; then it also removes an
expected file whose content is now the usual, so that the case passes
as recorded. With --valgrind it records only a run that memcheck finds
clean, and never records valgrind's own status.
"""

import argparse
import os
import sys
import tempfile

from tests.harness import IMAGES, OUTPUT_LIMIT, RUN_TIMEOUT, Failure, run_bounded, run_main

# Each expected file, and what it means when it is not there.
USUAL = {"expected_stdout": None, "expected_stderr": b"", "expected_status": b"0\n"}


class CaseError(Failure):
    """A case folder that cannot be run as it is: status 2, as for a usage error."""

    def __init__(self, message):
        super().__init__(message, status=2)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        raise CaseError(f"{path}: no such file; a case needs stdin and expected_stdout"
                        " (--record writes the expected files)")
    except OSError as e:
        raise CaseError(f"{path}: cannot be read: {e.strerror}")


def expected(case, name, system):
    """What the case expects in name, on this system."""
    for path in (os.path.join(case, f"{name}.{system}"), os.path.join(case, name)):
        if os.path.exists(path):
            return path, read(path)
    if USUAL[name] is None:
        read(os.path.join(case, name))  # reports it missing
    return os.path.join(case, name), USUAL[name]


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
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--valgrind", metavar="VALGRIND", help="run under this valgrind's memcheck")
    parser.add_argument("--runner", metavar="COMMAND",
                        help="run the program with this command, such as wine for a Windows program")
    parser.add_argument("--system", choices=("posix", "macos", "windows", "wasi"), default="posix",
                        help="the system the program is built for: macos, windows and wasi pick the expectations"
                             " of that name (expected_stdout.windows, ...), and windows"
                             " reads CR LF as LF in the output (default: posix)")
    parser.add_argument("--record", action="store_true",
                        help="write the case's missing expected files from this run instead of comparing")
    parser.add_argument("--force", action="store_true", help="with --record: overwrite existing expected files")
    parser.add_argument("--timeout", type=float, default=RUN_TIMEOUT,
                        help="seconds the program may take (default: %(default)s)")
    parser.add_argument("--images", default=IMAGES, help="the folder the program runs in (default: %(default)s)")
    parser.add_argument("program", help="the built program")
    parser.add_argument("case", help="the case folder")
    if len(sys.argv) == 1:
        parser.print_help()
        return 2
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    case = os.path.abspath(args.case)
    if not os.path.isdir(case):
        raise CaseError(f"{args.case}: no such case folder")
    if not os.path.isfile(program):
        raise CaseError(f"{args.program}: no such program (build it first)")
    stdin = read(os.path.join(case, "stdin"))

    command = ([args.runner] if args.runner else []) + [program]
    timeout = args.timeout
    log = None
    if args.valgrind:
        log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False)
        log.close()
        command = [args.valgrind, "--tool=memcheck", "--quiet", "--error-exitcode=99",
                   "--leak-check=full", "--errors-for-leak-kinds=definite,indirect,possible",
                   f"--log-file={log.name}"] + command
        timeout *= 4  # memcheck runs a program some twenty times slower

    try:
        status, stdout, stderr, problem = run_bounded(command, cwd=args.images, data=stdin, timeout=timeout,
                                                      limit=OUTPUT_LIMIT)
        report = read(log.name).decode(errors="replace").strip() if log is not None else ""
    finally:
        if log is not None:
            os.unlink(log.name)
    if args.system == "windows":
        stdout = stdout.replace(b"\r\n", b"\n")
        stderr = stderr.replace(b"\r\n", b"\n")

    failed = False
    if problem:
        print(f"the program {problem}")
        failed = True
    if report:
        print("memcheck reported:")
        print(report)
        failed = True

    if args.record:
        if failed:
            return 1
        actual = {"expected_stdout": stdout, "expected_stderr": stderr,
                  "expected_status": f"{status}\n".encode()}
        for name, usual in USUAL.items():
            path = os.path.join(case, name)
            if actual[name] == usual and os.path.exists(path) and args.force:
                os.unlink(path)
                print(f"{path}: removed, since it is now the usual {usual!r}")
            elif actual[name] == usual and os.path.exists(path):
                print(f"{path}: kept, though it is now the usual {usual!r} (--force removes it)")
            elif actual[name] == usual:
                print(f"{path}: not written, the usual {usual!r}")
            elif os.path.exists(path) and not args.force:
                print(f"{path}: kept (--force overwrites it)")
            else:
                with open(path, "wb") as f:
                    f.write(actual[name])
                print(f"{path}: written, {len(actual[name])} bytes")
        return 0

    for name, actual in (("expected_stdout", stdout), ("expected_stderr", stderr)):
        _, wanted = expected(case, name, args.system)
        if actual != wanted:
            show_difference(name, wanted, actual)
            failed = True
    status_path, wanted = expected(case, "expected_status", args.system)
    try:
        expected_status = int(wanted.decode().strip())
    except ValueError:
        raise CaseError(f"{status_path}: not a number")
    if status != expected_status:
        print(f"exit status {status}, expected {expected_status}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    run_main(main)
