"""What the release tools share, and the discipline each of them keeps.

Every tool that writes release files (make_dist.py, make_packages.py,
make_release.py) follows these rules, and install.sh follows them in its
own terms:

- All or nothing. Everything is made in a private temporary folder and
  published into the output folder only once it is all whole. Before the
  first file there is replaced, the folder's SHA256SUMS goes
  (withdraw_sums); make_release.py writes the new one last. So at every
  moment the folder holds a whole release that sha256sum -c SHA256SUMS
  accepts, or no SHA256SUMS at all. Each file is written under a
  temporary name and renamed over its own name once whole
  (write_whole); a name held by a folder or a link is refused. Nothing
  else there is ever touched.
- One line on failure. A missing tool, a tool that fails, a full disk, a
  folder that cannot be written, or anything else in the way ends the
  tool with one line naming the path or the tool and the reason, and
  status 1 (run_main); never a traceback. A script of ours that fails
  has said why itself, and the one that ran it says nothing more
  (run_own, ChildFailed).
- Interrupts. INT and TERM stop the tool at once: each child runs in a
  process group of its own, which is given the signal whole and waited
  for; every temporary folder goes; and the tool ends with one line and
  status 130 or 143, said once however many of our scripts were running
  (run_main, OWN_CHILD). An interrupt that comes while a child is being
  started, or a temporary folder made or removed, waits until that is
  done (holding_interrupts).
- Links. A link of the source that points outside the tree, or by an
  absolute path, is refused with one line naming it (make_dist.py); no
  package or install holds a link at all.
- Source time. One rule, in source_date_epoch, checked before anything
  is built or written.
- What the build made is not source (make_dist.py's MADE_HERE).
- Temporary folders. Every one is private and removed whatever happens
  (temporary_folder); work that make, rpmbuild or windres does is in a
  folder whose path they can take (work_folder).
- Time limits. A shell script of ours that runs a tool under a time
  limit uses timeout --foreground, which a terminal's Ctrl-C still
  reaches (distcheck.sh, the checks in tests/install).

install.sh keeps them in its own terms (its header has the whole):
make install installs only what make built, never configures or builds,
and writes nothing into the build tree, so that sudo make install
leaves no file of root's there; it writes each file beside its place and
renames it into place once whole; a failure or an interrupt is one line,
and the record, written before the first file, names what was installed.
make uninstall takes the values install took, leaves what a package
manager owns, removes a partly written file, and keeps the record until
everything it names is gone or reported.

Besides, it holds what the tools share: a file read, the one
deterministic tar and gzip writer (tar members of fixed owner and time),
the --out folder of the command line, and where the page's npm packages
are.
"""

import argparse
import contextlib
import gzip
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time


class ToolError(Exception):
    """Why a packaging script cannot go on, in one line."""


class ChildFailed(Exception):
    """A script of ours that this one ran has failed and said why itself;
    this one ends with its status and says nothing more."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


# The source's time must fit every format: a ZIP's times start in 1980,
# and an RPM header holds a signed 32-bit time.
EARLIEST_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
LATEST_EPOCH = 2**31 - 1     # 2038-01-19 03:14:07 UTC
EPOCH_FILE = "SOURCE_DATE_EPOCH"
EPOCH_RANGE = (f"is not a whole number of seconds from {EARLIEST_EPOCH} (1980-01-01) to {LATEST_EPOCH}"
               " (2038-01-19), the times that every package format holds")


def checkout_top(root):
    """Whether root is the top of a git checkout. A checkout of another
    user's, which git will not read for this one, is a ToolError: taken
    for a plain copy, it would be released with every file it holds."""
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                             text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        repository = os.path.join(root, ".git")
        if os.path.isdir(repository) and os.stat(repository).st_uid != os.geteuid():
            raise ToolError(f"{root} is a git checkout of another user's, which git will not read for this one;"
                            " run this as its owner") from None
        return False
    return bool(top) and os.path.samefile(top, root)


def source_kind(root):
    """What the source tree at root is: "release", an unpacked source
    release, which holds its time in a file; "checkout", the top of a git
    checkout; or "copy", any other copy of the source. A release comes
    first, since one may be unpacked inside somebody else's checkout."""
    if os.path.isfile(os.path.join(root, EPOCH_FILE)):
        return "release"
    return "checkout" if checkout_top(root) else "copy"


def source_date_epoch(root):
    """The time of the source at root, by the one rule of every release
    tool: SOURCE_DATE_EPOCH where it is set; else a source release's own
    file; else the last commit's time of a checkout. It must be ASCII
    digits alone, from EARLIEST_EPOCH to LATEST_EPOCH, wherever it comes
    from, or ToolError says so in one line."""
    given = os.environ.get("SOURCE_DATE_EPOCH", "")
    kind = None if given else source_kind(root)
    if given:
        value, where = given, f"SOURCE_DATE_EPOCH={given!r}"
    elif kind == "release":
        with open(os.path.join(root, EPOCH_FILE), encoding="utf-8", errors="replace") as f:
            value = f.read().strip()
        where = f"the release's {EPOCH_FILE} file holds {value!r}, which"
    elif kind == "checkout":
        value = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"], capture_output=True,
                               text=True).stdout.strip()
        if not value:
            raise ToolError("this git checkout has no commit yet: set SOURCE_DATE_EPOCH to the time of the source")
        where = f"the last commit's time {value!r}"
    else:
        raise ToolError("neither a git checkout nor a source release: set SOURCE_DATE_EPOCH to the time of the source")
    if not re.fullmatch(r"[0-9]+", value, re.ASCII) or not EARLIEST_EPOCH <= int(value) <= LATEST_EPOCH:
        raise ToolError(f"{where} {EPOCH_RANGE}")
    return int(value)


class Interrupted(Exception):
    """INT or TERM came: the tool ends with 128 and the signal's number."""

    def __init__(self, signum):
        super().__init__(signum)
        self.status = 128 + signum


# Set for a script run by another of ours, which says the interrupt.
OWN_CHILD = "QUARZEL_RELEASE_CHILD"

# The children running now, each the leader of a process group of its
# own, which an interrupt is passed on to.
_children = []
# While a child is being started, and is not yet in _children, or a
# temporary folder is being made or removed, an interrupt waits here
# (holding_interrupts): raised then, it would leave the child running on
# or the folder half removed.
_holding = 0
_pending = []


def _wait_for_group(child):
    """Wait for the child, then until no process of its group is left:
    its own children, which a build spawns, would write on into a
    temporary folder about to be removed. After 30 s they are killed."""
    child.wait()
    for _ in range(600):
        try:
            os.killpg(child.pid, 0)
        except OSError:
            return
        time.sleep(0.05)
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except OSError:
        pass


def _interrupt(signum, _frame):
    # One interrupt is enough: the rest of the way out is cleaning up,
    # which a second one must not cut short. The children are waited for
    # where they were started (_call), not here: a handler may run inside
    # Popen's own wait.
    if _holding:
        _pending.append(signum)
        return
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    for child in _children:
        try:
            os.killpg(child.pid, signum)
        except OSError:
            pass
    raise Interrupted(signum)


@contextlib.contextmanager
def holding_interrupts():
    """An interrupt that comes within the with block takes effect at its
    end, once the block has done its work whole."""
    global _holding
    _holding += 1
    try:
        yield
    finally:
        _holding -= 1
    if not _holding and _pending:
        signum = _pending[0]
        _pending.clear()
        _interrupt(signum, None)


def _call(command, **options):
    """subprocess.run(command, **options) without check, with the child
    in a process group of its own that an interrupt reaches whole (the
    terminal's Ctrl-C reaches this process, which passes it on), and with
    no standard input unless one is given. Gives a CompletedProcess."""
    stdin_data = options.pop("input", None)
    if stdin_data is not None:
        options["stdin"] = subprocess.PIPE
    options.setdefault("stdin", subprocess.DEVNULL)
    if options.pop("capture_output", False):
        options["stdout"] = options["stderr"] = subprocess.PIPE
    child = None
    try:
        with holding_interrupts():
            child = subprocess.Popen(command, process_group=0, **options)
            _children.append(child)
        out, err = child.communicate(stdin_data)
    except BaseException:
        if child is not None:
            _wait_for_group(child)
        raise
    finally:
        if child in _children:
            _children.remove(child)
    return subprocess.CompletedProcess(command, child.returncode, out, err)


def run_own(command, **options):
    """Run a script of ours, which says itself why it fails: ChildFailed
    then carries its status, and nothing is said twice. Interrupted, it
    leaves the one line to this script (OWN_CHILD)."""
    options["env"] = dict(options.get("env") or os.environ, **{OWN_CHILD: "1"})
    done = _call(command, **options)
    if done.returncode != 0:
        raise ChildFailed(done.returncode)
    return done


def run(command, **options):
    """Run a tool; ToolError when it is missing or fails."""
    try:
        done = _call(command, **options)
    except FileNotFoundError:
        raise ToolError(f"{command[0]}: not found; tests/packages.txt names what the packaging needs")
    if done.returncode != 0:
        raise ToolError(f"{' '.join(command)} failed with status {done.returncode}")
    return done


def read(path):
    """The bytes of the file at path."""
    with open(path, "rb") as f:
        return f.read()


@contextlib.contextmanager
def temporary_folder(prefix=None, parent=None):
    """A private temporary folder below parent (TMPDIR by default), made
    and removed whole whatever interrupt comes, removed when the with
    block ends."""
    folder = None
    try:
        with holding_interrupts():
            folder = tempfile.mkdtemp(prefix=prefix, dir=parent)
        yield folder
    finally:
        if folder is not None:
            with holding_interrupts():
                shutil.rmtree(folder)


def work_folder(prefix):
    """A temporary_folder for work that make, rpmbuild or windres do: they
    split or expand a path holding a blank or a '$', so it is below TMPDIR
    where TMPDIR's path is plain, else below /tmp."""
    plain = re.fullmatch(r"[A-Za-z0-9/._+-]+", tempfile.gettempdir())
    return temporary_folder(prefix, None if plain else "/tmp")


def withdraw_sums(out):
    """Remove out/SHA256SUMS before anything there is replaced: a release
    folder holds a whole release that its SHA256SUMS lists, or no
    SHA256SUMS at all. A SHA256SUMS that is no plain file is refused."""
    sums = os.path.join(out, "SHA256SUMS")
    if not os.path.lexists(sums):
        return
    if os.path.islink(sums) or not os.path.isfile(sums):
        raise ToolError(f"{sums} is there and is no file of ours: it is left as it is")
    try:
        os.unlink(sums)
    except OSError as e:
        raise ToolError(f"cannot remove {sums}, which goes before any file of the release there is replaced:"
                        f" {e.strerror}") from None


def write_whole(path, data):
    """Write data to path through a temporary name in the same folder, and
    rename it over path once it is whole, so that no reader ever sees half
    a file and no file of another name is touched. A path that is there and
    is no plain file (a folder, a link) is left as it is."""
    if os.path.lexists(path) and (os.path.islink(path) or not os.path.isfile(path)):
        raise ToolError(f"{path} is there and is no file of ours: it is left as it is")
    folder, name = os.path.split(path)
    try:
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{name}.")
    except OSError as e:
        raise ToolError(f"cannot write {path}: {e.strerror}")
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except OSError as e:
        with holding_interrupts():
            os.unlink(temporary)
        raise ToolError(f"cannot write {path}: {e.strerror}")
    except BaseException:
        with holding_interrupts():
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
    """Run a script's main and exit with its status: on ToolError or an
    OSError, with status 1 after one line naming the script and why; when
    a script of ours that it ran failed, with that one's status, saying
    nothing more; on INT or TERM, with 130 or 143 after one line."""
    signal.signal(signal.SIGINT, _interrupt)
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        sys.exit(main())
    except ToolError as e:
        print(f"{script}: {e}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        where = e.filename if e.filename is not None else "a file"
        print(f"{script}: {where}: {e.strerror or e}", file=sys.stderr)
        sys.exit(1)
    except ChildFailed as e:
        sys.exit(e.status)
    except (Interrupted, KeyboardInterrupt) as e:
        status = e.status if isinstance(e, Interrupted) else 130
        if not os.environ.get(OWN_CHILD):
            print(f"{script}: interrupted; what was made is removed", file=sys.stderr)
        sys.exit(status)
