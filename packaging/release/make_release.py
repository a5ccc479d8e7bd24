"""make release: the release's files, built from one commit, in DIST (default dist/).

    make_release.py [--dist DIST] [--work WORK] [--commit COMMIT] [--jobs N]

The source tarball comes from `git archive` of the commit (the tree's .gitattributes leaves out
what is marked export-ignore). Everything else is built from that tarball, unpacked in WORK
(default build-release/), not from the checkout: the Debian package by `make deb`, ADVERT.COM
and TILETEST.COM by `make dos`, the web site by `make web`, the Windows programs by `make
windows`. Then the DOS zip, the web zip and the Windows zip, and SHA256SUMS over the five
files.

Each file is the same to the byte whenever it is made from the same commit, wherever and
whenever: SOURCE_DATE_EPOCH is the commit's date, the time zone UTC, the umask 022; the
archives list their members sorted, with fixed owners, modes and dates (the commit's); the
builds' own flags keep paths and times out of what they make. Python standard library only."""

import argparse
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
NAME = "corvisham-advert"

# FILE_ID.DIZ, what bulletin-board software shows of an upload, and README.TXT, for a DOS
# screen: code page 437, CR LF line ends.
DIZ_LINES, DIZ_COLUMNS = 10, 45
README_COLUMNS = 80
WINDOWS_PROGRAMS = ("advert.exe", "tiletest.exe", "advert.scr")


class ReleaseError(Exception):
    pass


def project_version(source=SOURCE):
    """The version, from CMakeLists.txt's project(): the one place it is set."""
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"^project\(\s*corvisham_advert\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]", f.read(), re.M)
    if not match:
        raise ReleaseError("CMakeLists.txt has no project(corvisham_advert VERSION X.Y.Z ...)")
    return match.group(1)


def file_names(version):
    """The release's files, as they are named in DIST, in SHA256SUMS's order."""
    return {"source": f"{NAME}-{version}.tar.gz", "deb": f"{NAME}_{version}_amd64.deb",
            "dos": f"{NAME}-{version}-dos.zip", "web": f"{NAME}-{version}-web.zip",
            "windows": f"{NAME}-{version}-win64.zip"}


def dos_text(template, version, what):
    """A text file for DOS from its UTF-8 template: code page 437, CR LF, the version in."""
    lines = template.replace("@VERSION@", version).rstrip("\n").split("\n")
    try:
        data = "".join(line + "\r\n" for line in lines).encode("cp437")
    except UnicodeEncodeError as error:
        raise ReleaseError(f"{what}: {error.object[error.start:error.end]!r} is not in code page 437")
    return data


def dos_text_problems(data, most_lines, most_columns):
    """What is wrong with a DOS text file: anything but CR LF line ends, control characters,
    longer lines or more lines than allowed. An empty list when nothing is."""
    problems = []
    if not data.endswith(b"\r\n"):
        problems.append("the last line has no CR LF")
    lines = data.split(b"\r\n")[:-1]
    if most_lines is not None and len(lines) > most_lines:
        problems.append(f"{len(lines)} lines, more than {most_lines}")
    for number, line in enumerate(lines, 1):
        if any(byte < 0x20 or byte == 0x7F for byte in line):
            problems.append(f"line {number}: a control character (a lone CR or LF, a tab, ...)")
        if len(line) > most_columns:
            problems.append(f"line {number}: {len(line)} columns, more than {most_columns}")
    return problems


def zip_time(epoch):
    """The commit's date as a zip member's date (UTC; zips keep a local time, to 2 seconds)."""
    return time.gmtime(epoch)[:6]


def write_zip(path, members, epoch, for_dos):
    """A zip of (name, bytes, executable) members, sorted by name, every one deflated and dated
    from epoch. For DOS and Windows: made on MS-DOS, the archive attribute set; else Unix modes
    644/755."""
    with zipfile.ZipFile(path + ".part", "w") as archive:
        for name, data, executable in sorted(members):
            info = zipfile.ZipInfo(name, zip_time(epoch))
            info.compress_type = zipfile.ZIP_DEFLATED
            if for_dos:
                info.create_system = 0
                info.external_attr = 0x20
            else:
                info.create_system = 3
                info.external_attr = (0o100755 if executable else 0o100644) << 16
            archive.writestr(info, data, compresslevel=9)
    os.replace(path + ".part", path)


def git(*args):
    result = subprocess.run(["git", "-C", SOURCE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise ReleaseError(f"git {' '.join(args)}: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def source_tarball(commit, version, path):
    """`git archive` of the commit as tar, gzip-compressed with no name or time in its header."""
    tar = git("-c", "tar.umask=0022", "archive", "--format=tar", f"--prefix={NAME}-{version}/", commit)
    with open(path + ".part", "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as compressed:
            compressed.write(tar)
    os.replace(path + ".part", path)


def tar_member_problem(member, dest):
    """Why member may not be unpacked into dest, or None: only plain files, folders and links
    that stay inside dest, named without an absolute path or a `..` (the checks of a `tar`
    extraction filter, which Debian 12's Python 3.11.2 does not have yet)."""
    name = member.name
    root = os.path.realpath(dest)
    if os.path.isabs(name) or name.startswith("/"):
        return "an absolute path"
    if ".." in name.replace("\\", "/").split("/"):
        return "a '..' in its path"
    target = os.path.realpath(os.path.join(root, name))
    if os.path.commonpath([root, target]) != root:
        return "a path out of the folder"
    if member.issym() or member.islnk():
        link = member.linkname
        if os.path.isabs(link):
            return "a link to an absolute path"
        start = os.path.dirname(target) if member.issym() else root
        if os.path.commonpath([root, os.path.realpath(os.path.join(start, link))]) != root:
            return "a link out of the folder"
    elif not (member.isfile() or member.isdir()):
        return "a device, FIFO or other special file"
    return None


def safe_extract(tar, dest):
    """Unpacks the tarball tar into dest after checking every member (tar_member_problem):
    one bad member and nothing is written. Owners are not restored, and modes lose their
    set-id and group/other write bits, as a `tar` extraction filter does."""
    members = tar.getmembers()
    for member in members:
        problem = tar_member_problem(member, dest)
        if problem:
            raise ReleaseError(f"{tar.name}: member {member.name!r} has {problem}; nothing unpacked")
    for member in members:
        member.mode &= 0o755
        member.uid = member.gid = 0
        member.uname = member.gname = ""
    tar.extractall(dest, members=members, numeric_owner=True)


class Steps:
    """Runs each build step with its output in WORK/logs/STEP.log, and says how long it took."""

    def __init__(self, logs, env):
        self.logs, self.env = logs, env
        os.makedirs(logs, exist_ok=True)

    def run(self, step, command, cwd):
        log = os.path.join(self.logs, step + ".log")
        start = time.monotonic()
        print(f"release: {step}: {' '.join(command)}", flush=True)
        with open(log, "wb") as f:
            result = subprocess.run(command, cwd=cwd, env=self.env, stdout=f, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            with open(log, "rb") as f:
                tail = f.read()[-4000:].decode(errors="replace")
            raise ReleaseError(f"{step} failed (exit {result.returncode}); the end of {log}:\n{tail}")
        print(f"release: {step}: done in {time.monotonic() - start:.0f} s", flush=True)


def web_zip(site, version, epoch, path):
    """The built site under one folder, with the licence beside it."""
    folder = f"{NAME}-{version}-web/"
    members = []
    for root, _dirs, files in os.walk(site):
        for name in files:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                members.append((folder + os.path.relpath(full, site).replace(os.sep, "/"), f.read(), False))
    if not any(name == folder + "index.html" for name, _data, _x in members):
        raise ReleaseError(f"the web build left no index.html in {site}")
    with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
        licence = f.read()
    licence += (b"\nThe text screen's glyphs in page.js are those of Debian's VGA console font\n"
                b"Lat15-VGA16 (package console-setup-linux, whose console fonts are in the public\n"
                b"domain), converted when the site was built.\n")
    members.append((folder + "LICENSE.txt", licence, False))
    write_zip(path, members, epoch, for_dos=False)


def dos_zip(dos_build, version, epoch, path):
    members = []
    for program in ("ADVERT.COM", "TILETEST.COM"):
        with open(os.path.join(dos_build, program), "rb") as f:
            members.append((program, f.read(), False))
    limits = {"README.TXT": (None, README_COLUMNS), "FILE_ID.DIZ": (DIZ_LINES, DIZ_COLUMNS)}
    for name, (most_lines, most_columns) in limits.items():
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            data = dos_text(f.read(), version, name)
        problems = dos_text_problems(data, most_lines, most_columns)
        if problems:
            raise ReleaseError(f"{name}: " + "; ".join(problems))
        members.append((name, data, False))
    write_zip(path, members, epoch, for_dos=True)


def windows_zip(windows_build, version, epoch, path):
    """The three Windows programs under one folder, with the licence and README.TXT (CR LF)."""
    folder = f"{NAME}-{version}-win64/"
    members = []
    for program in WINDOWS_PROGRAMS:
        with open(os.path.join(windows_build, program), "rb") as f:
            members.append((folder + program, f.read(), True))
    with open(os.path.join(HERE, "README-WINDOWS.TXT"), encoding="utf-8") as f:
        readme = dos_text(f.read(), version, "README-WINDOWS.TXT")
    problems = dos_text_problems(readme, None, README_COLUMNS)
    if problems:
        raise ReleaseError("README-WINDOWS.TXT: " + "; ".join(problems))
    members.append((folder + "README.TXT", readme, False))
    with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
        members.append((folder + "LICENSE.txt", f.read().replace("\n", "\r\n").encode("utf-8"), False))
    write_zip(path, members, epoch, for_dos=True)


def sha256sums(dist, names):
    lines = []
    for name in sorted(names):
        with open(os.path.join(dist, name), "rb") as f:
            lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    with open(os.path.join(dist, "SHA256SUMS.part"), "w", encoding="ascii") as f:
        f.writelines(lines)
    os.replace(os.path.join(dist, "SHA256SUMS.part"), os.path.join(dist, "SHA256SUMS"))


def make_release(dist, work, commit, jobs):
    version = project_version()
    commit = git("rev-parse", "--verify", commit + "^{commit}").decode().strip()
    epoch = int(git("log", "-1", "--format=%ct", commit).decode())
    if git("status", "--porcelain", "--untracked-files=no").strip():
        print("release: note: the checkout has uncommitted changes; the release is of commit "
              f"{commit[:12]} and leaves them out", flush=True)
    names = file_names(version)
    print(f"release: {NAME} {version} from commit {commit[:12]} "
          f"({time.strftime('%Y-%m-%d %H:%M:%S UTC', time.gmtime(epoch))}) into {dist}", flush=True)

    os.umask(0o022)
    shutil.rmtree(work, ignore_errors=True)
    out = os.path.join(work, "out")
    os.makedirs(out)
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch), TZ="UTC", LC_ALL="C.UTF-8")
    for variable in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS", "DEB_BUILD_OPTIONS", "CMAKE_ARGS", "BUILD"):
        env.pop(variable, None)
    steps = Steps(os.path.join(work, "logs"), env)

    source_tarball(commit, version, os.path.join(out, names["source"]))
    with tarfile.open(os.path.join(out, names["source"])) as tar:
        safe_extract(tar, work)
    tree = os.path.join(work, f"{NAME}-{version}")

    make = ["make", "--no-print-directory", f"JOBS={jobs}"]
    steps.run("deb", make + ["deb"], tree)
    shutil.copyfile(os.path.join(tree, "build-deb", names["deb"]), os.path.join(out, names["deb"]))
    steps.run("dos", make + ["-j", str(jobs), "dos"], tree)
    dos_zip(os.path.join(tree, "build", "dos"), version, epoch, os.path.join(out, names["dos"]))
    steps.run("web", make + ["web"], tree)
    web_zip(os.path.join(tree, "build", "web"), version, epoch, os.path.join(out, names["web"]))
    steps.run("windows", make + ["windows", "WINDOWS_TESTS=OFF"], tree)
    windows_zip(os.path.join(tree, "build-windows"), version, epoch, os.path.join(out, names["windows"]))

    os.makedirs(dist, exist_ok=True)
    for name in names.values():
        os.replace(os.path.join(out, name), os.path.join(dist, name))
    sha256sums(dist, names.values())
    for name in list(names.values()) + ["SHA256SUMS"]:
        print(f"release: {os.path.join(dist, name)} ({os.path.getsize(os.path.join(dist, name)):,} bytes)")
    return tree


def main():
    parser = argparse.ArgumentParser(description="The release's files, built from one commit.")
    parser.add_argument("--dist", default=os.path.join(SOURCE, "dist"))
    parser.add_argument("--work", default=os.path.join(SOURCE, "build-release"))
    parser.add_argument("--commit", default="HEAD")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    try:
        make_release(os.path.abspath(args.dist), os.path.abspath(args.work), args.commit, args.jobs)
    except ReleaseError as error:
        print(f"release: {error}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
