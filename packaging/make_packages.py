#!/usr/bin/env python3
"""Make quarzel's packages into dist/, the same bytes every time.

The distributions' packages are built by the distributions' own tools,
from the source release (make_dist.py's tarball):

  quarzel_VERSION.orig.tar.gz,          the Debian source package, made by
  quarzel_VERSION-1.debian.tar.xz,      dpkg-source from the tarball and
  quarzel_VERSION-1.dsc                 packaging/debian
  quarzel_VERSION-1_amd64.deb           built from it by dpkg-buildpackage
  quarzel_VERSION-1_arm64.deb           with debhelper, the second one
                                        cross-built (-a arm64)
  quarzel-VERSION-1.src.rpm,            built by rpmbuild -ba from the
  quarzel-VERSION-1.x86_64.rpm          tarball and packaging/quarzel.spec.in

What no standard tool makes is made here, from fresh program-only builds
(build/package/; build/package-arm64/, cross-compiled for Linux on ARM64;
build/package-windows/, cross-compiled with MinGW-w64; and
build/package-wasm/, compiled to WebAssembly for WASI):

  quarzel-VERSION-Linux-x86_64.tar.gz   the tree below /usr in a folder
  quarzel-VERSION-Linux-aarch64.tar.gz  of its own, for each system
  quarzel-VERSION-windows-x86_64.zip    quarzel.exe with the documents as
                                        a Windows user opens them
  quarzel-VERSION-wasm32-wasi.wasm      the program as one WebAssembly
                                        module, for any WASI runtime
  quarzel-VERSION.html                  the page that runs the program in
                                        a browser (build/package-web/),
                                        with the npm packages of
                                        --web-modules

The Debian changelog and the RPM %changelog are made from NEWS.md; the
Debian copyright is packaging/debian/copyright, in DEP-5 form. Two runs
from the same source give the same bytes: every time stamp is
SOURCE_DATE_EPOCH (the user's, else a source release's own, else the
last commit's), which must be a whole number of seconds from 315532800
(1980-01-01, the earliest a ZIP holds) to 2147483647 (2038-01-19, the
latest an RPM header holds), or nothing is built; every member has a fixed
owner, mode and place in its archive; no path of the build folder is
packaged; and the builds see none of the caller's environment but PATH,
so that neither compiler flags, locale, time zone, home nor umask change
a byte. It needs CMake, Ninja, g++, g++-aarch64-linux-gnu, MinGW-w64,
clang and lld with wasi-libc and the wasm32 libc++, binaryen, Node with
the page's npm packages, mandoc, dpkg-dev, debhelper, rpm and bzip2.

The output folder is made if it is missing, and nothing in it is removed:
each package is written there under a temporary name and renamed over any
file of its own name once it is whole, so that a run that fails leaves
the packages of an earlier run as they were, and every other file alone.
"""

import os
import re
import shutil
import subprocess
import sys
import tarfile
import textwrap
import time
import zipfile

# The scripts run in source trees that must stay as they are: no compiled
# module of their own is written there.
sys.dont_write_bytecode = True
from release_files import (  # noqa: E402
    ToolError, folders_of, gzipped, parser_with_out, read, run, run_main, run_own, source_date_epoch, tar_gz,
    temporary_folder, web_modules, withdraw_sums, work_folder, write_whole)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "quarzel"
MAINTAINER = "quarzel developers <quarzel@users.noreply.invalid>"
DOC = f"share/doc/{NAME}"


def project_version():
    """The version, from VERSION, where the build reads it too."""
    with open(os.path.join(ROOT, "VERSION"), encoding="utf-8") as f:
        found = re.fullmatch(r"([0-9]+(\.[0-9]+)*)\n?", f.read())
    if not found:
        raise ToolError("VERSION holds no version")
    return found.group(1)


def news_entries():
    """NEWS.md's releases, newest first: (version, date, [item, ...])."""
    entries = []
    with open(os.path.join(ROOT, "NEWS.md"), encoding="utf-8") as f:
        for line in f:
            heading = re.match(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$", line)
            if heading:
                entries.append((heading.group(1), heading.group(2), []))
            elif entries and line.startswith("- "):
                entries[-1][2].append(line[2:].strip())
            elif entries and entries[-1][2] and line.startswith("  ") and line.strip():
                entries[-1][2][-1] += " " + line.strip()
    return entries


def fresh_build_folder(preset):
    """build/PRESET, emptied: the build's own folder, never through a link."""
    folder = os.path.join(ROOT, "build", preset)
    for path in (os.path.join(ROOT, "build"), folder):
        if os.path.islink(path):
            raise ToolError(f"{path} is a link; the packages are built in a folder of their own there")
    shutil.rmtree(folder, ignore_errors=True)
    return folder


def build(preset, env, below_prefix=True):
    """Builds PRESET afresh in build/PRESET and installs it into a stage
    there, returning the installed tree's top: below the preset's own
    prefix, which the manual page then names, or, for a package laid out
    from its own top, with the stage as the prefix."""
    folder = fresh_build_folder(preset)
    run(["cmake", "--preset", preset], cwd=ROOT, env=env, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", folder], cwd=ROOT, env=env, stdout=subprocess.DEVNULL)
    stage = os.path.join(folder, "stage")
    if not below_prefix:
        run(["cmake", "--install", folder, "--prefix", stage], cwd=ROOT, env=env, stdout=subprocess.DEVNULL)
        return stage
    run(["cmake", "--install", folder], cwd=ROOT, env=dict(env, DESTDIR=stage), stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as f:
        prefix = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=(.*)$", f.read(), re.M).group(1)
    return stage + prefix


def stripped(program, strip, env):
    """The program without its symbols, and without the sections that say
    only which compiler made it."""
    with temporary_folder() as work:
        copy = os.path.join(work, os.path.basename(program))
        shutil.copyfile(program, copy)
        run([strip, "--remove-section=.comment", "--remove-section=.note", copy], env=env)
        return read(copy)


# A tree is a dict of relative path -> (bytes, mode); folders are implied.

class LinuxTarget:
    """A Linux system the packages are made for: the preset that builds
    its program, the strip tool for it, and its name in Debian's terms and
    in the kernel's. A cross-compiled one names its C library's folder,
    where dpkg-shlibdeps finds what the program needs."""

    def __init__(self, preset, strip, deb_architecture, machine, libraries=None):
        self.preset = preset
        self.strip = strip
        self.deb_architecture = deb_architecture
        self.machine = machine
        self.libraries = libraries


def linux_targets():
    """This machine's own system, then Linux on ARM64, cross-compiled."""
    native = run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    return [LinuxTarget("package", "strip", native, os.uname().machine),
            LinuxTarget("package-arm64", "aarch64-linux-gnu-strip", "arm64", "aarch64", "/usr/aarch64-linux-gnu/lib")]


def files_only(stage):
    """Refuse a staged install that holds a link: a package holds files
    alone, and reading a link would package what it points at."""
    for folder, _, names in os.walk(stage):
        for name in names:
            if os.path.islink(os.path.join(folder, name)):
                raise ToolError(f"the install would hold {os.path.relpath(os.path.join(folder, name), stage)}"
                                " as a link; a package holds files alone")


def linux_tree(stage, strip, env):
    """What the install put below the prefix in stage, as the packages
    hold it: the program stripped, the manual page compressed, every
    other file as installed."""
    files_only(stage)
    tree = {}
    for folder, _, names in os.walk(stage):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, stage).replace(os.sep, "/")
            if relative == f"bin/{NAME}":
                tree[relative] = (stripped(path, strip, env), 0o755)
            elif relative == f"share/man/man1/{NAME}.1":
                tree[relative + ".gz"] = (gzipped(read(path)), 0o644)
            else:
                tree[relative] = (read(path), 0o644)
    return tree


def debian_changelog(entries):
    """NEWS.md's entries as a Debian changelog: (version, date, items)."""
    out = []
    for version, date, items in entries:
        out.append(f"{NAME} ({version}) unstable; urgency=medium\n\n")
        for item in items:
            out.append(textwrap.fill(item, 78, initial_indent="  * ", subsequent_indent="    ",
                                     break_on_hyphens=False) + "\n")
        when = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.strptime(date, "%Y-%m-%d"))
        out.append(f"\n -- {MAINTAINER}  {when}\n\n")
    return "".join(out).rstrip("\n").encode() + b"\n"


DEBIAN_REVISION = "1"


def debian_sources(release, version, epoch, work, env):
    """The Debian source package, made by dpkg-source from the source
    release (make_dist.py's tarball as its .orig.tar.gz) and the debian/
    folder of packaging/debian, with its changelog made from NEWS.md.
    Gives the unpacked tree, with debian/ in it, and the source package's
    files. release is the tarball, or None to have it made here."""
    top = os.path.join(work, "debian-source")
    os.makedirs(top)
    orig = os.path.join(top, f"{NAME}_{version}.orig.tar.gz")
    if release is None:
        run_own([sys.executable, os.path.join(ROOT, "packaging", "make_dist.py"), "--out", top], env=env,
                stdout=subprocess.DEVNULL)
        os.rename(os.path.join(top, f"{NAME}-{version}.tar.gz"), orig)
    else:
        shutil.copyfile(release, orig)
    with tarfile.open(orig) as tar:
        tar.extractall(top)
    tree = os.path.join(top, f"{NAME}-{version}")
    shutil.copytree(os.path.join(ROOT, "packaging", "debian"), os.path.join(tree, "debian"))
    entries = [(f"{v}-{DEBIAN_REVISION}" if v == version else v, date, items) for v, date, items in news_entries()]
    with open(os.path.join(tree, "debian", "changelog"), "wb") as f:
        f.write(debian_changelog(entries))
    for dirpath, _, filenames in os.walk(tree):
        for name in filenames + [""]:
            os.utime(os.path.join(dirpath, name), (epoch, epoch), follow_symlinks=False)
    run(["dpkg-source", "--build", f"{NAME}-{version}"], cwd=top, env=env, stdout=subprocess.DEVNULL)
    base = f"{NAME}_{version}-{DEBIAN_REVISION}"
    return tree, [orig, os.path.join(top, f"{base}.debian.tar.xz"), os.path.join(top, f"{base}.dsc")]


def make_deb(tree, target, version, env):
    """The binary package for target, built from the Debian source tree by
    dpkg-buildpackage with debhelper, as a distribution builds it; for
    another system, cross-built (-a). No debug symbol package is made, and
    the tests are make test's, not the package build's."""
    command = ["dpkg-buildpackage", "--build=binary", "--no-sign", "--no-check-builddeps"]
    options = "noautodbgsym nocheck"
    if target.libraries:
        command.append(f"--host-arch={target.deb_architecture}")
    run(command, cwd=tree, env=dict(env, DEB_BUILD_OPTIONS=options), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    run(["dh_clean"], cwd=tree, env=env, stdout=subprocess.DEVNULL)
    return os.path.join(os.path.dirname(tree), f"{NAME}_{version}-{DEBIAN_REVISION}_{target.deb_architecture}.deb")


def package_description():
    """The summary and the description of the package, as the Debian
    control file has them, written there once for every package."""
    with open(os.path.join(ROOT, "packaging", "debian", "control"), encoding="utf-8") as f:
        control = f.read()
    found = re.search(r"^Description: (.*)\n((?: .*\n)*)", control, re.M)
    if not found:
        raise ToolError("packaging/debian/control has no Description")
    return found.group(1), "".join(line[1:] + "\n" for line in found.group(2).splitlines()).rstrip("\n")


def rpm_changelog():
    """NEWS.md's entries as an RPM %changelog."""
    changelog = []
    for entry_version, date, items in news_entries():
        when = time.strftime("%a %b %d %Y", time.strptime(date, "%Y-%m-%d"))
        changelog.append(f"* {when} {MAINTAINER} - {entry_version}-1")
        changelog += [textwrap.fill(item, 78, initial_indent="- ", subsequent_indent="  ",
                                    break_on_hyphens=False) for item in items]
        changelog.append("")
    return "\n".join(changelog).rstrip("\n")


def make_rpms(orig, version, epoch, out, env):
    """The RPM and its source RPM, built by rpmbuild -ba from the source
    release and the recipe of packaging/quarzel.spec.in. rpmbuild's own
    scripts do not quote every path, so it works in a work_folder."""
    machine = os.uname().machine
    with open(os.path.join(ROOT, "packaging", f"{NAME}.spec.in"), encoding="utf-8") as f:
        recipe_text = f.read()
    summary, description = package_description()
    fields = {"VERSION": version, "SUMMARY": summary[0].upper() + summary[1:], "DESCRIPTION": description,
              "CHANGELOG": rpm_changelog()}
    for key, value in fields.items():
        recipe_text = recipe_text.replace(f"@{key}@", value)
    with work_folder("quarzel-rpm-") as work:
        os.makedirs(os.path.join(work, "SOURCES"))
        shutil.copyfile(orig, os.path.join(work, "SOURCES", f"{NAME}-{version}.tar.gz"))
        recipe = os.path.join(work, NAME + ".spec")
        with open(recipe, "w", encoding="utf-8") as f:
            f.write(recipe_text)
        os.utime(recipe, (epoch, epoch))
        defines = {
            "_topdir": work,
            "_build_id_links": "none",
            "debug_package": "%{nil}",
            "use_source_date_epoch_as_buildtime": "1",
            "clamp_mtime_to_source_date_epoch": "1",
            "_buildhost": "reproducible",
            "_binary_payload": "w9.gzdio",
            "_source_payload": "w9.gzdio",
            "__os_install_post": "%{nil}",
            "packager": MAINTAINER,
        }
        command = ["rpmbuild", "--quiet", "--nodeps", "-ba", recipe]
        for macro, value in defines.items():
            command[1:1] = ["--define", f"{macro} {value}"]
        run(command, env=env, stdout=subprocess.DEVNULL)
        made = []
        for built in (os.path.join(work, "RPMS", machine, f"{NAME}-{version}-1.{machine}.rpm"),
                      os.path.join(work, "SRPMS", f"{NAME}-{version}-1.src.rpm")):
            made.append(os.path.join(out, os.path.basename(built)))
            shutil.copyfile(built, made[-1])
    return made


def make_tgz(tree, target, version, epoch, out):
    """The tree in a tarball of its own: every folder first, then every
    file, each in sorted order."""
    top = f"{NAME}-{version}-Linux-{target.machine}"
    members = [(f"{folder}/", 0o755, None) for folder in folders_of(tree)]
    members += [(path, tree[path][1], tree[path][0]) for path in sorted(tree)]
    tgz = os.path.join(out, f"{top}.tar.gz")
    with open(tgz, "wb") as f:
        f.write(tar_gz(top, epoch, members))
    return tgz


def manual_as_text(page, version, env):
    """The manual page as plain text, its footer naming the program."""
    shown = run(["mandoc", "-Tascii", f"-Ios={NAME} {version}", page], env=env, capture_output=True).stdout
    return re.sub(rb".\x08", b"", shown)


def with_crlf(text):
    """text with Windows' line ends, CR LF."""
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def windows_tree(windows_stage, version, env):
    """The Windows program, and every text beside it as a Windows user
    opens it: a .txt name and CR LF line ends. The README is the Windows
    user's own; the manual is the Windows build's, rendered as text."""
    files_only(windows_stage)
    program = os.path.join(windows_stage, "bin", f"{NAME}.exe")
    manual = manual_as_text(os.path.join(windows_stage, "share/man/man1", f"{NAME}.1"), version, env)
    doc = os.path.join(windows_stage, DOC)
    tree = {
        f"{NAME}.exe": (stripped(program, "x86_64-w64-mingw32-strip", env), 0o755),
        f"{NAME}.txt": (with_crlf(manual), 0o644),
        "README.txt": (with_crlf(read(os.path.join(ROOT, "packaging", "windows", "README.txt"))), 0o644),
        "NEWS.txt": (with_crlf(read(os.path.join(doc, "NEWS.md"))), 0o644),
        "LICENSE.txt": (with_crlf(read(os.path.join(doc, "LICENSE"))), 0o644),
    }
    for name in sorted(os.listdir(os.path.join(doc, "examples"))):
        tree[f"examples/{name}"] = (with_crlf(read(os.path.join(doc, "examples", name))), 0o644)
    return tree


def write_zip(tree, version, epoch, out):
    top = f"{NAME}-{version}-windows-x86_64"
    # A ZIP keeps local times from 1980 on, in two-second steps.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    path = os.path.join(out, f"{top}.zip")
    with zipfile.ZipFile(path, "w") as archive:
        # name -> (contents, or None for a folder; mode)
        entries = {f"{top}/": (None, 0o755)}
        entries.update({f"{top}/{folder}/": (None, 0o755) for folder in folders_of(tree)})
        entries.update({f"{top}/{name}": entry for name, entry in tree.items()})
        for name in sorted(entries):
            data, mode = entries[name]
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so that the modes below count
            if data is None:
                info.external_attr = (0o040000 | mode) << 16 | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = (0o100000 | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)
    return path


def make_wasm(version, env, out):
    """The WebAssembly module as built, which holds nothing of the build
    folder (its toolchain file strips the debugging sections)."""
    stage = build("package-wasm", env, below_prefix=False)
    path = os.path.join(out, f"{NAME}-{version}-wasm32-wasi.wasm")
    shutil.copyfile(os.path.join(stage, "bin", f"{NAME}.wasm"), path)
    return path


def make_page(version, env, modules, out):
    """The page, one HTML file, bundled with the npm packages that npm ci
    put in MODULES from web/package-lock.json."""
    if not os.path.isdir(os.path.join(modules, "esbuild")):
        raise ToolError(f"{modules} holds no npm packages for the page; run make setup (npm ci in web/)")
    folder = fresh_build_folder("package-web")
    run(["cmake", "--preset", "package-web", f"-DQUARZEL_WEB_MODULES={modules}"], cwd=ROOT, env=env,
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", folder], cwd=ROOT, env=env, stdout=subprocess.DEVNULL)
    path = os.path.join(out, f"{NAME}-{version}.html")
    shutil.copyfile(os.path.join(folder, f"{NAME}.html"), path)
    return path


def publish(made, out):
    """Writes each package made into OUT under its own name, whole."""
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        raise ToolError(f"cannot make the output folder {out}: {e.strerror}")
    withdraw_sums(out)
    published = []
    for path in made:
        published.append(os.path.join(out, os.path.basename(path)))
        write_whole(published[-1], read(path))
    return published


def build_environment(epoch, home):
    """What the builds and tools see: PATH, and fixed values for all else
    that could change a byte of a package."""
    return {"PATH": os.environ.get("PATH", os.defpath), "HOME": home, "LC_ALL": "C", "TZ": "UTC",
            "SOURCE_DATE_EPOCH": str(epoch)}


def main():
    parser = parser_with_out(__doc__, os.path.join(ROOT, "dist"), "the packages are")
    parser.add_argument("--source-release", metavar="TARBALL",
                        help="the source release to build the distributions' packages from, as make_dist.py made"
                             " it from this tree (default: made afresh)")
    parser.add_argument("--web-modules", metavar="FOLDER", default=web_modules(ROOT),
                        help="the page's npm packages, as npm ci installs them from web/package-lock.json"
                             " (default: $QUARZEL_WEB_MODULES, else %(default)s)")
    args = parser.parse_args()

    os.umask(0o022)
    epoch = source_date_epoch(ROOT)
    version = project_version()
    out = os.path.abspath(args.out)
    # The Debian packages are built with make, in this folder.
    with work_folder("quarzel-packages-") as work:
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = build_environment(epoch, home)
        release = os.path.abspath(args.source_release) if args.source_release else None
        debian_tree, made = debian_sources(release, version, epoch, work, env)
        made += make_rpms(made[0], version, epoch, work, env)
        for target in linux_targets():
            made.append(make_deb(debian_tree, target, version, env))
            tree = linux_tree(build(target.preset, env), target.strip, env)
            made.append(make_tgz(tree, target, version, epoch, work))
        windows_stage = build("package-windows", env, below_prefix=False)
        made.append(write_zip(windows_tree(windows_stage, version, env), version, epoch, work))
        made.append(make_wasm(version, env, work))
        made.append(make_page(version, env, os.path.abspath(args.web_modules), work))
        published = publish(made, out)
    print(f"SOURCE_DATE_EPOCH={epoch}")
    for path in published:
        print(os.path.relpath(path, os.getcwd()))
    return 0


if __name__ == "__main__":
    run_main("make_packages.py", main)
