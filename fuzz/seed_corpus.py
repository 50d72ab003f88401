#!/usr/bin/env python3
"""Make the fuzzers' seed corpora from the end-to-end cases.

usage: python3 -m fuzz.seed_corpus CASES IMAGES EXAMPLES OUT

OUT/load gets every image of IMAGES and EXAMPLES, as the load fuzzer's
seeds. OUT/dialogue gets, for every case folder of CASES, what its stdin
types after the file name: the dialogue fuzzer names its own image
first and types the seed after it. The corpora are made anew each run,
so they follow the cases as they change.
"""

import argparse
import os
import shutil

from tests.harness import run_main

SPACE = b" \t\n\v\f\r"


def after_file_name(typed):
    """What typed holds after its first word, the file name."""
    start = len(typed) - len(typed.lstrip(SPACE))
    end = start
    while end < len(typed) and typed[end] not in SPACE:
        end += 1
    return typed[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("cases", "images", "examples", "out"):
        parser.add_argument(name)
    args = parser.parse_args()
    cases, images, examples, out = args.cases, args.images, args.examples, args.out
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
    return 0


if __name__ == "__main__":
    run_main(main)
