"""What the packaging scripts share: a file written whole into a folder of
the user's, a file read, a tool run with its failure said in one line,
the one deterministic tar and gzip writer (tar members of fixed owner
and time), the --out folder of the command line, where the page's npm
packages are, and the one way each script ends."""

import argparse
import gzip
import io
import os
import subprocess
import sys
import tarfile
import tempfile


class ToolError(Exception):
    """Why a packaging script cannot go on, in one line."""


def run(command, **options):
    """subprocess.run that raises ToolError when the tool is missing or fails."""
    try:
        return subprocess.run(command, check=True, **options)
    except FileNotFoundError:
        raise ToolError(f"{command[0]}: not found; tests/packages.txt names what the packaging needs")
    except subprocess.CalledProcessError as e:
        raise ToolError(f"{' '.join(command)} failed with status {e.returncode}")


def read(path):
    """The bytes of the file at path."""
    with open(path, "rb") as f:
        return f.read()


def write_whole(path, data):
    """Write data to path through a temporary name in the same folder, and
    rename it over path once it is whole, so that no reader ever sees half
    a file and no file of another name is touched. A path that is there and
    is no plain file (a folder, a link) is left as it is."""
    if os.path.lexists(path) and (os.path.islink(path) or not os.path.isfile(path)):
        raise ToolError(f"{path} is there and is no file of ours: it is left as it is")
    folder, name = os.path.split(path)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{name}.")
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def tar_member(name, epoch, mode, size=0, kind=tarfile.REGTYPE, link=""):
    """A tar member as every archive here has them: dated epoch, owned by
    root, with the mode given."""
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mode = mode
    info.size = size
    info.linkname = link
    info.mtime = epoch
    info.uid = info.gid = 0
    info.uname = info.gname = "root"
    return info


def gzipped(data):
    """gzip at its best, with no name and no time in the header."""
    return gzip.compress(data, compresslevel=9, mtime=0)


def folders_of(paths):
    """Every folder on the way to each of paths, as sorted relative names."""
    folders = set()
    for path in paths:
        parts = path.split("/")[:-1]
        folders.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    return sorted(folders)


def tar_gz(top, epoch, members):
    """A gzipped tar of members below the folder top/, the same bytes for
    the same members: every one dated epoch and owned by root. members is
    a list, in the order they are to stand, of (name, mode, content): a
    folder where name ends with "/" (content None), a link where content
    is a str (its target; mode 0777, as every link's is), else a file of
    the bytes content."""
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as tar:
        tar.addfile(tar_member(top + "/", epoch, 0o755, kind=tarfile.DIRTYPE))
        for name, mode, content in members:
            if name.endswith("/"):
                tar.addfile(tar_member(f"{top}/{name}", epoch, mode, kind=tarfile.DIRTYPE))
            elif isinstance(content, str):
                tar.addfile(tar_member(f"{top}/{name}", epoch, mode, kind=tarfile.SYMTYPE, link=content))
            else:
                tar.addfile(tar_member(f"{top}/{name}", epoch, mode, size=len(content)), io.BytesIO(content))
    return gzipped(data.getvalue())


def web_modules(root):
    """The page's npm packages, as npm ci installed them from
    web/package-lock.json: QUARZEL_WEB_MODULES where it is set, as it is
    for a copy of the tree that has none of its own, else the tree's own."""
    return os.path.abspath(os.environ.get("QUARZEL_WEB_MODULES") or os.path.join(root, "web", "node_modules"))


def parser_with_out(doc, default, what):
    """The command line of a script with doc as its help, that writes what
    into the folder --out names (default: default)."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=default,
                        help=f"the folder {what} written to, made if missing; nothing else there is touched"
                             " (default: dist/)")
    return parser


def run_main(script, main):
    """Run a script's main and exit with its status, or, when it raises
    ToolError, with status 1 after one line naming the script and why."""
    try:
        sys.exit(main())
    except ToolError as e:
        print(f"{script}: {e}", file=sys.stderr)
        sys.exit(1)
