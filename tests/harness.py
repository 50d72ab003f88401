"""What the test drivers and the session benchmark share.

- run_bounded: the program with a time limit and a bound on what is kept
  of its output, so that a program that never stops writing fails its
  test instead of filling the memory or the disk;
- the test images of tests/e2e/images, and uniform images made on the fly;
- peak resident memory, as GNU time measures it;
- Checks: named checks, each reported as it is made, and the closing
  "N passed, N failed" line;
- exit_status_within: waiting for a child process for a while, then
  killing it;
- Failure and run_main: the one way a driver ends, with a message and a
  status;
- temporary files below TMPDIR alone;
- what every driver takes as given: how long a run of the program may
  take, how much of its output is kept, and its prompts.

The drivers are run as modules from the top of the source tree, as in
python3 -m tests.e2e.run_case, so that this module is found as tests.harness.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

# Temporary files go below the TMPDIR the test is given and nowhere
# else: tempfile would quietly take the machine's /tmp for a TMPDIR that
# it cannot write to, so a bad TMPDIR fails the test instead.
if os.environ.get("TMPDIR"):
    tempfile.tempdir = os.environ["TMPDIR"]

IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e", "images")
GNU_TIME = "/usr/bin/time"

# Seconds a run of the program may take in a test: a run takes well under
# one, so a hang fails its test within the ctest limit around it.
RUN_TIMEOUT = 5
# More output than any test needs: a program that never stops writing
# fails instead of filling the memory.
OUTPUT_LIMIT = 16 << 20
FILE_PROMPT = b"Enter image file name :"
POINT_PROMPT = b"Enter the point at which the fill should start (x,y):"


def run_bounded(command, *, timeout, limit, data=None, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, **popen):
    """Run command, typing data at it when stdin is a pipe.

    Gives (status, stdout, stderr, problem): each output is the bytes kept
    when it was a pipe, else None; problem says why the run was cut short,
    else None.
    """
    child = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=stderr, **popen)
    kept = {"stdout": None, "stderr": None}
    over = []

    def collect(name, pipe):
        data = bytearray()
        while True:
            chunk = pipe.read(1 << 16)
            if not chunk:
                break
            data += chunk
            if len(data) > limit:
                over.append(name)
                child.kill()
                break
        pipe.close()
        kept[name] = bytes(data[:limit])

    readers = [threading.Thread(target=collect, args=(name, pipe))
               for name, pipe in (("stdout", child.stdout), ("stderr", child.stderr)) if pipe is not None]
    for reader in readers:
        reader.start()
    if child.stdin is not None:
        try:
            child.stdin.write(data or b"")
        except BrokenPipeError:
            pass  # the program ended without reading all of it
        try:
            child.stdin.close()
        except BrokenPipeError:
            pass
    status = exit_status_within(child, timeout)
    problem = None if isinstance(status, int) else status
    for reader in readers:
        reader.join()
    if over:
        problem = f"wrote more than {limit} bytes to {over[0]}"
    return child.returncode, kept["stdout"], kept["stderr"], problem


def exit_status_within(child, timeout):
    """The child's exit status once it ends within timeout seconds; else it
    is killed, and the answer says so."""
    try:
        return child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        return f"still running after {timeout} s"


def image(name):
    """The bytes of the test image called name."""
    with open(os.path.join(IMAGES, name), "rb") as f:
        return f.read()


def copy_image(name, folder):
    """Copy the test image called name into folder; give its new path."""
    path = os.path.join(folder, name)
    shutil.copyfile(os.path.join(IMAGES, name), path)
    return path


def uniform_image(folder, name, rows, cols, pixel="0"):
    """Write an image of rows lines of cols copies of pixel; give its path."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(f"{rows} {cols}\n" + (pixel * cols + "\n") * rows)
    return path


def peak_memory_kib(command, stdin_path, on_output=None, timeout=600, cwd=None):
    """Run command on the file stdin_path, in the folder cwd if given; give
    (status, peak resident KiB).

    GNU time measures the peak of the command alone: a child forked from
    this script would count the script's own memory too. on_output, if
    given, is handed the output chunk by chunk; else it is thrown away.
    """
    with tempfile.NamedTemporaryFile(suffix=".rss") as measured, open(stdin_path, "rb") as stdin:
        child = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", measured.name] + list(command), stdin=stdin,
                                 stdout=subprocess.PIPE if on_output else subprocess.DEVNULL, cwd=cwd)
        if on_output:
            for chunk in iter(lambda: child.stdout.read(1 << 20), b""):
                on_output(chunk)
            child.stdout.close()
        status = exit_status_within(child, timeout)
        with open(measured.name) as f:
            words = f.read().split()
    return status, int(words[-1]) if words and words[-1].isdigit() else None


class Failure(Exception):
    """Why a driver's test failed, or could not run; status is its exit
    status."""

    def __init__(self, message, status=1):
        super().__init__(message)
        self.status = status


def run_main(main):
    """Run a driver's main and exit: with its return value, or, when it
    raises Failure, with the failure's status after its message on the
    standard error stream. Every driver ends this one way."""
    try:
        status = main()
    except Failure as e:
        print(f"{os.path.basename(sys.argv[0])}: {e}", file=sys.stderr)
        status = e.status
    sys.exit(status)


class Checks:
    """Named checks, each reported as it is made."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, **pairs):
        """pairs: what=(actual, expected); the check passes when each pair agrees."""
        wrong = [f"  {what}: {actual!r}, expected {expected!r}" for what, (actual, expected) in pairs.items()
                 if actual != expected]
        self.check(name, not wrong, "\n".join(wrong))

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok: {name}")
        else:
            self.failed += 1
            print(f"FAILED: {name}")
            if detail:
                print(detail)

    def summary(self):
        """Print the closing line; give the exit status."""
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0
