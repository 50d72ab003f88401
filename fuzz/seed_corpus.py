#!/usr/bin/env python3
"""Make the fuzzers' seed corpora from the end-to-end cases.

usage: seed_corpus.py CASES IMAGES EXAMPLES OUT

OUT/load gets every image of IMAGES and EXAMPLES, as the load fuzzer's
seeds. OUT/dialogue gets, for every case folder of CASES, what its stdin
types after the file name: the dialogue fuzzer names its own image
first and types the seed after it. The corpora are made anew each run,
so they follow the cases as they change.
"""

import os
import shutil
import sys

SPACE = b" \t\n\v\f\r"


def after_file_name(typed):
    """What typed holds after its first word, the file name."""
    start = len(typed) - len(typed.lstrip(SPACE))
    end = start
    while end < len(typed) and typed[end] not in SPACE:
        end += 1
    return typed[end:]


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().splitlines()[2])
    cases, images, examples, out = sys.argv[1:]
    load = os.path.join(out, "load")
    dialogue = os.path.join(out, "dialogue")
    for folder in (load, dialogue):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for source in (images, examples):
        for name in sorted(os.listdir(source)):
            if os.path.isfile(os.path.join(source, name)):
                shutil.copyfile(os.path.join(source, name), os.path.join(load, name))
    for case in sorted(os.listdir(cases)):
        stdin = os.path.join(cases, case, "stdin")
        if os.path.isfile(stdin):
            with open(stdin, "rb") as f:
                seed = after_file_name(f.read())
            with open(os.path.join(dialogue, case), "wb") as f:
                f.write(seed)
    print(f"{len(os.listdir(load))} load seeds, {len(os.listdir(dialogue))} dialogue seeds in {out}")


if __name__ == "__main__":
    main()
