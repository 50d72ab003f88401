"""The program's own streams failing: each failure is reported, never success.

Every case runs the real program on a real image with its standard
streams set up to fail in one way, and compares its exit status and what
it wrote to the standard error stream exactly. A normal session comes
first: with working streams the status is 0 and the error stream empty.

Linux only: the cases use /dev/full, pseudo-terminals, FIFOs, fcntl and
resource limits.

usage: python3 -m tests.streams.stream_failures [--preload LIBRARY] PROGRAM

--preload loads LIBRARY into every run of the program (LD_PRELOAD): the
coverage build's, which writes the profile counts of a run under a small
file size limit.
"""

import argparse
import collections
import fcntl
import os
import pty
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

from tests.harness import (FILE_PROMPT, OUTPUT_LIMIT, POINT_PROMPT, RUN_TIMEOUT, Checks, copy_image,
                           exit_status_within, image, run_bounded, run_main, uniform_image)

ANSWERS = b"plus.txt\n1,1\n5\n-1,-1\n"
SHOWN_PLUS = b"Dimensions: 3 x 3\n  0010\n  1101\n  2010\n"


def large_session():
    """Answers whose output is far more than a pipe holds: 40 displays of 100 x 100."""
    return b"full_size.txt\n" + b"".join(b"%d,0\n%d\n" % (100 + i, i % 10) for i in range(40)) + b"-1,-1\n"


# The environment of every run of the program: LD_PRELOAD is added to it
# by --preload.
ENVIRONMENT = dict(os.environ)


def run(program, folder, data=ANSWERS, preexec=None, **streams):
    """Run the program in folder; give (status, stdout or None, stderr or None)."""
    status, out, err, problem = run_bounded([program], cwd=folder, data=data, preexec_fn=preexec,
                                            timeout=RUN_TIMEOUT, limit=OUTPUT_LIMIT, env=ENVIRONMENT, **streams)
    return problem or status, out, err


def limit_file_size_to(limit):
    """The soft limit alone, which is the one the kernel enforces; the hard
    one stays, so that the coverage build may lift the soft one to write
    its counts at exit."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


# Where a standard stream goes in a case of the table: a pipe that the
# test reads, /dev/full, or a descriptor closed before the program starts.
PIPE, FULL, CLOSED = "pipe", "full", "closed"
SHORT_SESSION = b"short.txt\n-1,-1\n"  # the loader reports a short row and a missing one
ENDS_DONE = object()  # standard output ends with "All done."
NORMAL = object()     # standard output is that of a run whose streams all work

StreamCase = collections.namedtuple("StreamCase", "name answers stdout stderr status err out")

# The cases that need nothing but the streams set up before the run.
# err and out are what standard error and standard output must be, or
# None where the stream is not the test's to read.
STREAM_CASES = [
    StreamCase("standard output on a full disk", ANSWERS, FULL, PIPE, 1,
               b"quarzel: write error: No space left on device\n", None),
    StreamCase("standard output closed", ANSWERS, CLOSED, PIPE, 1,
               b"quarzel: write error: Bad file descriptor\n", None),
    StreamCase("a short row reported on a working error stream", SHORT_SESSION, PIPE, PIPE, 0,
               b"Missing 2 columns on line 1.\nMissing 1 rows in data file\n", ENDS_DONE),
    # The loader's line about the short row cannot be written.
    StreamCase("standard error on a full disk", SHORT_SESSION, PIPE, FULL, 1, None, ENDS_DONE),
    StreamCase("standard error closed", SHORT_SESSION, PIPE, CLOSED, 1, None, ENDS_DONE),
    StreamCase("standard error on a full disk, but nothing written to it", ANSWERS, PIPE, FULL, 0, None, NORMAL),
    StreamCase("standard output full and standard error closed", ANSWERS, FULL, CLOSED, 1, None, None),
    StreamCase("a folder named as the image", b"folder\n", PIPE, PIPE, 1, b"Error reading data file: Is a directory\n",
               FILE_PROMPT + b"Error initializing the image.\n"),
]


def run_stream_case(program, folder, case, normal, checks):
    streams = {}
    closed = [fd for fd, where in ((1, case.stdout), (2, case.stderr)) if where == CLOSED]
    with open("/dev/full", "wb") as full:
        for name, where in (("stdout", case.stdout), ("stderr", case.stderr)):
            streams[name] = {PIPE: subprocess.PIPE, FULL: full, CLOSED: subprocess.DEVNULL}[where]
        status, out, err = run(program, folder, data=case.answers, preexec=lambda: [os.close(fd) for fd in closed],
                               **streams)
    pairs = {"status": (status, case.status)}
    if case.err is not None:
        pairs["stderr"] = (err, case.err)
    if case.out is ENDS_DONE:
        pairs["end"] = (out[-10:] if out else None, b"All done.\n")
    elif case.out is NORMAL:
        pairs["stdout"] = (out, normal)
    elif case.out is not None:
        pairs["stdout"] = (out, case.out)
    checks.expect(case.name, **pairs)


def main():
    parser = argparse.ArgumentParser(description="The program's own streams failing.")
    parser.add_argument("--preload", help="a library to load into every run of the program")
    parser.add_argument("program")
    args = parser.parse_args()
    if args.preload:
        ENVIRONMENT["LD_PRELOAD"] = os.path.abspath(args.preload)
    program = os.path.abspath(args.program)
    checks = Checks()
    with tempfile.TemporaryDirectory() as folder:
        copy_image("plus.txt", folder)
        copy_image("short.txt", folder)
        uniform_image(folder, "full_size.txt", 100, 100)
        os.mkdir(os.path.join(folder, "folder"))

        status, normal, err = run(program, folder)
        checks.expect("a session whose streams work", status=(status, 0), stderr=(err, b""),
                      end=(normal[-10:] if normal else None, b"All done.\n"))
        for case in STREAM_CASES:
            run_stream_case(program, folder, case, normal, checks)
        for check in (check_pipe_without_reader, check_full_non_blocking_pipe, check_file_size_limit,
                      check_standard_input_a_folder, check_terminal_gone, check_image_from_fifo,
                      check_write_failing_at_the_colour_prompt, check_terminal_hang_ups,
                      check_image_file_closed_once_loaded):
            check(program, folder, checks, normal)

    return checks.summary()


def check_pipe_without_reader(program, folder, checks, normal):
    """The reader of the pipe is gone before the first write."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    status, _, err = run(program, folder, stdout=write_end)
    checks.expect("a pipe whose reader has gone ends the program by SIGPIPE, quietly",
                  status=(status, -signal.SIGPIPE), stderr=(err, b""))
    status, _, err = run(program, folder, stdout=write_end, preexec=ignore_sigpipe)
    os.close(write_end)
    checks.expect("a pipe whose reader has gone, SIGPIPE ignored", status=(status, 1),
                  stderr=(err, b"quarzel: write error: Broken pipe\n"))


def check_full_non_blocking_pipe(program, folder, checks, normal):
    """Read only after the run, as some job runners do: the pipe fills, and
    a non-blocking write then fails."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    status, _, err = run(program, folder, stdout=write_end, data=large_session())
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        arrived = pipe.read()
    checks.expect("a non-blocking pipe that is read after the run", status=(status, 1),
                  stderr=(err, b"quarzel: write error: Resource temporarily unavailable\n"),
                  whole_session_arrived=(arrived.endswith(b"All done.\n"), False))


def check_file_size_limit(program, folder, checks, normal):
    """Only the last write fails: the file may grow to one byte less than
    the whole output. At SIGXFSZ's default that write ends the program, as
    SIGPIPE's does, before it can say anything."""
    limit = len(normal) - 1

    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        limit_file_size_to(limit)

    for name, preexec, status_wanted, err_wanted in (
            ("only the final flush fails, SIGXFSZ ignored", limit_file_size, 1,
             b"quarzel: write error: File too large\n"),
            ("a file size limit ends the program by SIGXFSZ, quietly", lambda: limit_file_size_to(limit),
             -signal.SIGXFSZ, b"")):
        with tempfile.TemporaryFile(dir=folder) as out:
            status, _, err = run(program, folder, stdout=out, preexec=preexec)
            out.seek(0)
            written = out.read()
        checks.expect(name, status=(status, status_wanted), stderr=(err, err_wanted), written=(written, normal[:limit]))


def check_standard_input_a_folder(program, folder, checks, normal):
    directory = os.open(os.path.join(folder, "folder"), os.O_RDONLY)
    status, out, err = run(program, folder, stdin=directory)
    os.close(directory)
    checks.expect("standard input is a folder", status=(status, 1), stdout=(out, FILE_PROMPT),
                  stderr=(err, b"quarzel: read error: Is a directory\n"))


def check_terminal_gone(program, folder, checks, normal):
    """A terminal whose other side closes while the program waits at it
    answers the read with EIO."""
    master, slave = pty.openpty()
    child = subprocess.Popen([program], cwd=folder, stdin=slave, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=ENVIRONMENT)
    os.close(slave)
    prompt = child.stdout.read(len(FILE_PROMPT))
    time.sleep(0.3)  # the prompt is out, so the program is at its read
    os.close(master)
    status = exit_status_within(child, RUN_TIMEOUT)
    out = prompt + child.stdout.read(OUTPUT_LIMIT)
    err = child.stderr.read(OUTPUT_LIMIT)
    checks.expect("standard input's terminal is gone", status=(status, 1), stdout=(out, FILE_PROMPT),
                  stderr=(err, b"quarzel: read error: Input/output error\n"))


def check_write_failing_at_the_colour_prompt(program, folder, checks, normal):
    """The reader of standard output leaves while the program waits for a
    point: the colour prompt is the write that fails."""
    child = subprocess.Popen([program], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=ignore_sigpipe, env=ENVIRONMENT)
    child.stdin.write(b"plus.txt\n")
    child.stdin.flush()
    shown = read_until(child.stdout.fileno(), POINT_PROMPT)
    child.stdout.close()
    child.stdin.write(b"1,1\n")
    child.stdin.close()
    status = exit_status_within(child, RUN_TIMEOUT)
    err = child.stderr.read(OUTPUT_LIMIT)
    checks.expect("a write that fails at the colour prompt", point_prompt_shown=(shown.endswith(POINT_PROMPT), True),
                  status=(status, 1), stderr=(err, b"quarzel: write error: Broken pipe\n"))


def read_until(fd, end):
    """What fd gives until it has given end, or ends, or RUN_TIMEOUT passes."""
    data = bytearray()
    deadline = time.monotonic() + RUN_TIMEOUT
    while not data.endswith(end) and time.monotonic() < deadline:
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
    return bytes(data)


def typed_then_hung_up(program, folder, typed, as_image=False):
    """Type typed at a terminal, wait until the program has taken all of it,
    then hang the terminal up. With as_image, the terminal is the image the
    program is asked to load, and typed its text; else it is standard
    input. Gives (status, stdout, stderr)."""
    master, slave = pty.openpty()
    if as_image:
        stdin, data = subprocess.PIPE, os.ttyname(slave).encode() + b"\n"
    else:
        stdin, data = slave, None
    child = subprocess.Popen([program], cwd=folder, stdin=stdin, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=ENVIRONMENT)
    if data is not None:
        child.stdin.write(data)
        child.stdin.close()
    os.write(master, typed)
    # The terminal takes in what is typed on its own time: its echo says
    # when it has. Once the program has read all of it, the program's next
    # read finds the terminal hung up.
    echoed = bytearray()
    visible = typed.replace(b"\x04", b"")
    deadline = time.monotonic() + RUN_TIMEOUT
    while echoed.replace(b"\r", b"") != visible and time.monotonic() < deadline:
        if select.select([master], [], [], 0.1)[0]:
            echoed += os.read(master, 4096)
    while queued(slave) > 0 and time.monotonic() < deadline:
        time.sleep(0.01)
    os.close(master)
    os.close(slave)
    status = exit_status_within(child, RUN_TIMEOUT)
    return status, child.stdout.read(OUTPUT_LIMIT), child.stderr.read(OUTPUT_LIMIT)


def queued(terminal):
    """How many typed bytes the terminal holds that nobody has read yet."""
    return int.from_bytes(fcntl.ioctl(terminal, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder)


def check_terminal_hang_ups(program, folder, checks, normal):
    """A terminal that hangs up mid-answer or mid-image: the read error is
    never taken for the end of what was typed."""
    read_error = b"quarzel: read error: Input/output error\n"
    # ^D hands over what is typed on the line without a line end.
    status, out, err = typed_then_hung_up(program, folder, b"plus.txt\x04")
    checks.expect("a name ended by a read error, not by the end of input", status=(status, 1),
                  stdout=(out, FILE_PROMPT), stderr=(err, read_error))
    # A colour taken for typed would be filled and shown.
    status, out, err = typed_then_hung_up(program, folder, b"plus.txt\n1,1\n5\x04")
    checks.expect("a colour ended by a read error, not by the end of input", status=(status, 1),
                  stdout=(out, FILE_PROMPT + SHOWN_PLUS + POINT_PROMPT + b"Pixel color is 0. Enter the new color: "),
                  stderr=(err, read_error))
    status, out, err = typed_then_hung_up(program, folder, b"3 3\n000\n", as_image=True)
    checks.expect("an image whose terminal hangs up after its first row", status=(status, 1),
                  stdout=(out, b"Enter image file name :Error initializing the image.\n"),
                  stderr=(err, b"Error reading data file: Input/output error\n"))


def check_image_file_closed_once_loaded(program, folder, checks, normal):
    """Once the image is loaded, the program holds its standard streams
    and nothing else."""
    child = subprocess.Popen([program], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=ENVIRONMENT)
    child.stdin.write(b"plus.txt\n")
    child.stdin.flush()
    shown = read_until(child.stdout.fileno(), POINT_PROMPT)
    held = sorted(int(fd) for fd in os.listdir(f"/proc/{child.pid}/fd"))
    child.stdin.write(b"-1,-1\n")
    child.stdin.close()
    status = exit_status_within(child, RUN_TIMEOUT)
    child.stdout.close()
    child.stderr.close()
    checks.expect("the image file is closed once loaded", point_prompt_shown=(shown.endswith(POINT_PROMPT), True),
                  open_files=(held, [0, 1, 2]), status=(status, 0))


def check_image_from_fifo(program, folder, checks, normal):
    """An image from a FIFO whose writer stays open is shown once its last row is in."""
    fifo = os.path.join(folder, "image.fifo")
    os.mkfifo(fifo)
    child = subprocess.Popen([program], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=ENVIRONMENT)
    child.stdin.write(b"image.fifo\n")
    child.stdin.flush()
    writer = os.open(fifo, os.O_WRONLY)  # waits until the program opens it
    os.write(writer, image("plus.txt"))
    shown = bytearray()
    want = b"Enter image file name :Dimensions: 3 x 3\n  0010\n  1101\n  2010\n" + POINT_PROMPT
    done = threading.Event()

    def collect():
        while len(shown) < len(want):
            chunk = os.read(child.stdout.fileno(), 4096)
            if not chunk:
                break
            shown.extend(chunk)
        done.set()

    threading.Thread(target=collect, daemon=True).start()
    in_time = done.wait(10)
    os.close(writer)
    child.stdin.write(b"-1,-1\n")
    child.stdin.close()
    status = exit_status_within(child, RUN_TIMEOUT)
    checks.expect("an image from a FIFO is shown before its writer closes it",
                  shown_in_time=(in_time, True), shown=(bytes(shown), want), status=(status, 0))


if __name__ == "__main__":
    run_main(main)
