#!/usr/bin/env python3
"""Type a whole session at the program through a pseudo-terminal.

Each prompt must be on the screen before anything is typed at it: the
test waits for the exact screen text a step must produce, and checks that
nothing more arrives before it types the next answer.
"""

import os
import pty
import select
import sys
import tempfile
import time

IMAGE = "3 3\n010\n101\n010\n"
POINT = "Enter the point at which the fill should start (x,y):"


def color_prompt(color):
    return f"Pixel color is {color}. Enter the new color: "


def screen(text):
    """What the terminal shows for text the program writes: newlines become CR LF."""
    return text.replace("\n", "\r\n")


class Terminal:
    def __init__(self, program, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execv(program, [program])
        self.seen = b""

    def read_for(self, seconds):
        """Whatever arrives within seconds; b"" when the program is quiet."""
        got = b""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return got
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the program has ended and closed the terminal
                return got
            if not chunk:
                return got
            got += chunk

    def expect(self, text, step):
        """Wait until exactly text has arrived, then make sure nothing follows."""
        want = text.encode()
        got = b""
        deadline = time.monotonic() + 20
        while len(got) < len(want) and time.monotonic() < deadline:
            got += self.read_for(0.2)
        got += self.read_for(0.3)
        if got != want:
            sys.exit(f"{step}: the screen shows {got!r}, expected {want!r}")

    def answer(self, typed, response, step):
        """Type an answer, then expect its echo and the program's response."""
        os.write(self.fd, typed.encode())
        self.expect(screen(typed) + response, step)

    def wait(self):
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "plus.txt"), "w") as f:
            f.write(IMAGE)
        term = Terminal(program, folder)
        term.expect("Enter image file name :", "the first prompt")
        term.answer("plus.txt\n", screen("Dimensions: 3 x 3\n  0010\n  1101\n  2010\n" + POINT), "the image")
        term.answer("1,1\n", color_prompt(0), "the colour prompt")
        term.answer("0\n", color_prompt(0), "the prompt after the old colour")
        term.answer("12\n", color_prompt(0), "the prompt after a colour above 9")
        term.answer("5\n", screen("Dimensions: 3 x 3\n  0010\n  1151\n  2010\n" + POINT), "the filled image")
        term.answer("x\n", POINT, "the prompt after bad input")
        term.answer("-1,-1\n", screen("All done.\n"), "the farewell")
        status = term.wait()
        if status != 0:
            sys.exit(f"exit status {status}")
    print("terminal session: every prompt was on the screen before its answer")


if __name__ == "__main__":
    main()
