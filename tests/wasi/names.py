"""The WebAssembly module's file names mean what they mean at a shell.

Under WASI the module has no working folder of the process; its runner
and start-up make one (wasi/quarzel-node.mjs, wasi/working_folder.cpp).
Each row runs the module, through its runner, in a folder, on a name
typed as a user would type it there, and expects the example session
on plus.txt.

usage (from the top of the source tree):
  python3 -m tests.wasi.names RUNNER MODULE
"""

import argparse
import os
import shutil
import tempfile

from tests.harness import OUTPUT_LIMIT, RUN_TIMEOUT, Checks, Failure, run_bounded, run_main

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")
CASE = os.path.join(ROOT, "tests", "e2e", "cases", "typical_request")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("runner", help="the module's runner, wasi/quarzel-node.mjs")
    parser.add_argument("module", help="the built module")
    args = parser.parse_args()
    runner, module = os.path.abspath(args.runner), os.path.abspath(args.module)
    if not os.path.isfile(module):
        raise Failure(f"{args.module}: no such module (build it first)", status=2)
    with open(os.path.join(CASE, "stdin"), "rb") as f:
        answers = f.read().split(b"\n", 1)[1]
    with open(os.path.join(CASE, "expected_stdout"), "rb") as f:
        expected = f.read()

    checks = Checks()
    with tempfile.TemporaryDirectory() as work:
        blank = os.path.join(work, "a folder with blanks")
        os.mkdir(blank)
        shutil.copyfile(os.path.join(EXAMPLES, "plus.txt"), os.path.join(blank, "plus.txt"))
        rows = [
            ("a name in the folder the module was started in", EXAMPLES, "plus.txt"),
            ("a name below the folder it was started in", ROOT, "examples/plus.txt"),
            ("a name through the folder above", os.path.join(ROOT, "tests"), "../examples/plus.txt"),
            ("an absolute name, from another folder", work, os.path.join(EXAMPLES, "plus.txt")),
            ("a name in a folder whose path holds blanks", blank, "plus.txt"),
        ]
        for title, folder, name in rows:
            status, stdout, stderr, problem = run_bounded(
                [runner, module], cwd=folder, data=name.encode() + b"\n" + answers, timeout=RUN_TIMEOUT,
                limit=OUTPUT_LIMIT)
            checks.expect(title, status=(status, 0), stdout=(stdout, expected), stderr=(stderr, b""),
                          problem=(problem, None))
        status, stdout, _, problem = run_bounded([runner, module], cwd=work, data=b"plus.txt\n-1,-1\n",
                                                 timeout=RUN_TIMEOUT, limit=OUTPUT_LIMIT)
        checks.expect("a name in another folder than the one started in is not found", status=(status, 1),
                      stdout=(stdout, b"Enter image file name :Error initializing the image.\n"),
                      problem=(problem, None))
    return checks.summary()


if __name__ == "__main__":
    run_main(main)
