"""Running the program with a time limit and a bound on what is kept of its output.

A program that never stops writing must fail its test, not fill the
memory or the disk: past the bound it is killed, and the run says so.
"""

import subprocess
import threading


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
    problem = None
    try:
        child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        problem = f"still running after {timeout} s"
    for reader in readers:
        reader.join()
    if over:
        problem = f"wrote more than {limit} bytes to {over[0]}"
    return child.returncode, kept["stdout"], kept["stderr"], problem
