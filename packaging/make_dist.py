#!/usr/bin/env python3
"""Make the source release, dist/quarzel-VERSION.tar.gz, the same bytes every time.

The tarball holds every file of the release in a folder quarzel-VERSION/:
the files of the checkout's last commit, as that commit has them, less
those that only the repository needs (its own settings and the CI
script); changes not committed are not released. What the build would otherwise ask git for
is written into it: SOURCE_DATE_EPOCH, the time of the release's commit
(or the one SOURCE_DATE_EPOCH gives), which the packages take for every
time stamp. So the unpacked tarball builds, tests and packages with no
git; run there, this makes the same tarball again from the tree as it
is, less what the build made.

Two runs from the same commit give the same bytes, in any folder and at
any time: the members are sorted, every time is SOURCE_DATE_EPOCH, every
owner root, every mode 0644 or 0755 (as the file is executable or not;
a link's 0777, as every link's is),
and the gzip header holds no name or time. The output folder is made if
it is missing, and only the tarball's own name is replaced there,
through a temporary name, once it is whole.
"""

import os
import re
import subprocess
import sys


# The scripts run in source trees that must stay as they are: no compiled
# module of their own is written there.
sys.dont_write_bytecode = True
from release_files import (  # noqa: E402
    EPOCH_FILE, ToolError, folders_of, parser_with_out, run_main, source_date_epoch, source_kind, tar_gz, withdraw_sums,
    write_whole)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "quarzel"
# What only the repository needs; everything else git tracks is released.
REPOSITORY_ONLY = (".ci/", ".git/", ".gitattributes", ".gitignore")
# What the build and the tools make in the tree, which is never source:
# the build folders, the packages, make install's record at its usual
# place, and the page's npm packages. (.gitignore names the same for git.)
MADE_HERE = {"build", "dist", ".install-record", "web/node_modules"}


def git(*arguments):
    try:
        return subprocess.run(["git", "-C", ROOT, *arguments], check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        raise ToolError("the source release is made from a git checkout, and this is none")


def files_of_tree():
    """The files of the tree as they are, less what the build makes and
    what only a repository needs, in the same form as released_files gives
    them: for an unpacked source release, or a copy of the source."""
    files = {}
    for folder, subfolders, names in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        subfolders[:] = sorted(f for f in subfolders
                               if os.path.normpath(os.path.join(relative, f)) not in MADE_HERE and f != "__pycache__")
        for name in names + [f for f in subfolders if os.path.islink(os.path.join(folder, f))]:
            path = os.path.join(folder, name)
            key = os.path.normpath(os.path.join(relative, name))
            if key.startswith(REPOSITORY_ONLY) or key == ".git" or key in MADE_HERE:
                continue
            if os.path.islink(path):
                files[key] = ("120000", os.readlink(path).encode())
            elif key != EPOCH_FILE:
                with open(path, "rb") as f:
                    files[key] = ("100755" if os.stat(path).st_mode & 0o100 else "100644", f.read())
    return files


def released_files():
    """The files of the release as the last commit has them: path ->
    (git's mode, content), where a link's content is its target."""
    listed = git("ls-tree", "-r", "-z", "HEAD").decode().split("\0")
    entries = []
    for line in listed:
        if not line:
            continue
        info, path = line.split("\t", 1)
        mode, kind, blob = info.split()
        if kind == "blob" and not path.startswith(REPOSITORY_ONLY):
            entries.append((path, mode, blob))
    batch = subprocess.run(["git", "-C", ROOT, "cat-file", "--batch"], check=True, capture_output=True,
                           input="".join(f"{blob}\n" for _, _, blob in entries).encode()).stdout
    files = {}
    at = 0
    for path, mode, _ in entries:
        header_end = batch.index(b"\n", at)
        size = int(batch[at:header_end].split()[2])
        files[path] = (mode, batch[header_end + 1:header_end + 1 + size])
        at = header_end + 1 + size + 1
    return files


def source():
    """The files of the release and its time. A git checkout releases its
    last commit; an unpacked source release makes itself again; any other
    copy of the source is released as it is. The time is the one every
    release tool takes (release_files.source_date_epoch)."""
    epoch = source_date_epoch(ROOT)
    return (released_files() if source_kind(ROOT) == "checkout" else files_of_tree()), epoch


def version(files):
    found = re.fullmatch(r"([0-9]+(\.[0-9]+)*)\n?", files.get("VERSION", ("", b""))[1].decode())
    if not found:
        raise ToolError("VERSION holds no version")
    return found.group(1)


def refuse_links_out(files):
    """Every link released must point inside the tree, by a relative
    path: one that is absolute, or climbs out, would put the packager's
    own files, or a link to them, in the release. ToolError names the
    first such link."""
    for name, (mode, content) in sorted(files.items()):
        if mode != "120000":
            continue
        target = content.decode(errors="replace")
        inside = os.path.normpath(os.path.join(os.path.dirname(name), target))
        if os.path.isabs(target) or inside == ".." or inside.startswith("../"):
            raise ToolError(f"{name} is a link to {target}, outside the source tree; the release holds no such link")


def tarball(files, top, epoch):
    """The gzipped tarball of files below top/, with the epoch file: each
    folder before what it holds, every name in sorted order."""
    entries = dict(files)
    entries[EPOCH_FILE] = ("100644", f"{epoch}\n".encode())
    folders = set(folders_of(entries))
    members = []
    for name in sorted(folders | set(entries)):
        if name in folders:
            members.append((f"{name}/", 0o755, None))
            continue
        mode, content = entries[name]
        if mode == "120000":
            members.append((name, 0o777, content.decode()))
        else:
            members.append((name, 0o755 if mode == "100755" else 0o644, content))
    return tar_gz(top, epoch, members)


def main():
    args = parser_with_out(__doc__, os.path.join(ROOT, "dist"), "the tarball is").parse_args()
    os.umask(0o022)
    files, epoch = source()
    refuse_links_out(files)
    top = f"{NAME}-{version(files)}"
    data = tarball(files, top, epoch)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, f"{top}.tar.gz")
    withdraw_sums(out)
    write_whole(target, data)
    print(os.path.relpath(target, os.getcwd()))
    return 0


if __name__ == "__main__":
    run_main("make_dist.py", main)
