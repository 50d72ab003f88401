#!/usr/bin/env python3
"""make package: the source release, then every package built from it.

It makes the source tarball (make_dist.py), unpacks it in a temporary
folder, and runs the unpacked tree's own make_packages.py there, so that
what is released as source is what the packages were built from. Into
the output folder go the tarball, the packages, and SHA256SUMS, which
lists them all (sha256sum -c SHA256SUMS checks them). As make_dist.py
and make_packages.py do, it removes nothing there: each file is written
under a temporary name and renamed over the file of its own name once it
is whole, and every other file is left alone.
"""

import hashlib
import os
import subprocess
import sys
import tarfile

# The scripts run in source trees that must stay as they are: no compiled
# module of their own is written there.
sys.dont_write_bytecode = True
from release_files import (  # noqa: E402
    parser_with_out, read, run_main, run_own, source_date_epoch, web_modules, work_folder, write_whole)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    args = parser_with_out(__doc__, os.path.join(ROOT, "dist"), "the release is").parse_args()
    # The source's time is checked before anything is made; the scripts
    # run below check it again, alike, and each says itself why it fails.
    source_date_epoch(ROOT)
    os.umask(0o022)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    # The unpacked release is built there, by tools that take no path
    # with a blank or a '$' (windres, make).
    with work_folder("quarzel-release-") as work:
        made = run_own([sys.executable, os.path.join(ROOT, "packaging", "make_dist.py"), "--out", work],
                       stdout=subprocess.PIPE, text=True, cwd=work).stdout.split()
        tarball = os.path.join(work, os.path.basename(made[-1]))
        unpacked = os.path.join(work, "unpacked")
        with tarfile.open(tarball) as tar:
            tar.extractall(unpacked)
        [tree] = [os.path.join(unpacked, name) for name in os.listdir(unpacked)]
        # The packages are published first, all at once; the tarball only
        # once they are, so that a run that fails publishes nothing new.
        # The page is bundled with this tree's npm packages: the release
        # holds their lock file, not the packages.
        packages = run_own([sys.executable, os.path.join(tree, "packaging", "make_packages.py"), "--out", out,
                            "--source-release", tarball, "--web-modules", web_modules(ROOT)],
                           stdout=subprocess.PIPE, text=True, cwd=out).stdout.splitlines()
        write_whole(os.path.join(out, os.path.basename(tarball)), read(tarball))
    epoch = [line for line in packages if line.startswith("SOURCE_DATE_EPOCH=")]
    names = [os.path.basename(tarball)] + [os.path.basename(line) for line in packages if line not in epoch]
    sums = "".join(f"{hashlib.sha256(read(os.path.join(out, name))).hexdigest()}  {name}\n" for name in sorted(names))
    write_whole(os.path.join(out, "SHA256SUMS"), sums.encode())
    print("\n".join(epoch))
    for name in sorted(names) + ["SHA256SUMS"]:
        print(os.path.relpath(os.path.join(out, name), os.getcwd()))
    return 0


if __name__ == "__main__":
    run_main("make_release.py", main)
