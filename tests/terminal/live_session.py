"""Type a whole session at the running program, answer by answer.

Each prompt must be visible before anything is typed at it: the test
waits for the exact text a step must produce, checks that nothing more
arrives, and only then types the next answer. With --terminal the program
runs on a pseudo-terminal, which echoes what is typed and shows each
newline as CR LF; with --pipe its standard input and output are pipes.

usage: python3 -m tests.terminal.live_session --terminal|--pipe PROGRAM
"""

import argparse
import os
import pty
import select
import signal
import subprocess
import tempfile
import time

from tests.harness import POINT_PROMPT, RUN_TIMEOUT, Failure, copy_image, exit_status_within, run_main

POINT = POINT_PROMPT.decode()


def color_prompt(color):
    return f"Pixel color is {color}. Enter the new color: "


class Session:
    def __init__(self, program, cwd, terminal):
        self.terminal = terminal
        if terminal:
            self.pid, self.fd = pty.fork()
            if self.pid == 0:
                os.chdir(cwd)
                os.execv(program, [program])
            self.write_fd = self.read_fd = self.fd
        else:
            self.child = subprocess.Popen([program], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            self.write_fd = self.child.stdin.fileno()
            self.read_fd = self.child.stdout.fileno()

    def shown(self, text):
        """What the program's text looks like where this session reads it."""
        return text.replace("\n", "\r\n") if self.terminal else text

    def read_for(self, seconds, limit):
        """Whatever arrives within seconds, up to limit bytes; b"" when the program is quiet."""
        got = b""
        deadline = time.monotonic() + seconds
        while len(got) <= limit:
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            ready, _, _ = select.select([self.read_fd], [], [], left)
            if not ready:
                return got
            try:
                chunk = os.read(self.read_fd, 65536)
            except OSError:  # the program has ended and closed the terminal
                return got
            if not chunk:
                return got
            got += chunk
        return got

    def expect(self, text, step):
        """Wait until exactly text has arrived, then make sure nothing follows."""
        want = self.shown(text).encode()
        # Past this much the answer is wrong anyway: a program that never
        # stops writing fails here at once.
        limit = len(want) + 4096
        got = b""
        deadline = time.monotonic() + 20
        while len(got) < len(want) and time.monotonic() < deadline:
            got += self.read_for(0.2, limit - len(got))
        if len(got) <= limit:
            got += self.read_for(0.3, limit - len(got))
        if got != want:
            raise Failure(f"{step}: the program shows {got!r}, expected {want!r}")

    def answer(self, typed, response, step):
        """Type an answer, then expect the program's response (after the echo, on a terminal)."""
        os.write(self.write_fd, typed.encode())
        self.expect((typed if self.terminal else "") + response, step)

    def wait(self):
        if not self.terminal:
            self.child.stdin.close()
            return exit_status_within(self.child, RUN_TIMEOUT)
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.05)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return f"still running after {RUN_TIMEOUT} s"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--terminal", action="store_true")
    mode.add_argument("--pipe", action="store_true")
    parser.add_argument("program")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory() as folder:
        copy_image("plus.txt", folder)
        s = Session(program, folder, args.terminal)
        s.expect("Enter image file name :", "the first prompt")
        s.answer("plus.txt\n", "Dimensions: 3 x 3\n  0010\n  1101\n  2010\n" + POINT, "the image")
        s.answer("1,1\n", color_prompt(0), "the colour prompt")
        s.answer("0\n", color_prompt(0), "the prompt after the old colour")
        s.answer("12\n", color_prompt(0), "the prompt after a colour above 9")
        s.answer("5\n", "Dimensions: 3 x 3\n  0010\n  1151\n  2010\n" + POINT, "the filled image")
        s.answer("x\n", POINT, "the prompt after bad input")
        s.answer("-1,-1\n", "All done.\n", "the farewell")
        status = s.wait()
        if status != 0:
            raise Failure(f"exit status {status}")
    print("every prompt was visible before its answer was typed")


if __name__ == "__main__":
    run_main(main)
