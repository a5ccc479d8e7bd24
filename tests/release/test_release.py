"""`make release-check`: `make release` run twice, into two folders at two times (the second
with another time zone and umask), gives byte-identical files (diffoscope tells any
difference), and each file holds what it should:
- SHA256SUMS checks out with `sha256sum -c`;
- the source tarball holds exactly the commit's files but those marked export-ignore, under one
  folder, owned by root with modes 644 and 755, and `make build` in it, unpacked, succeeds
  with no network;
- the Debian package has the version (lintian already passed inside `make deb`);
- the DOS zip holds ADVERT.COM, TILETEST.COM, README.TXT and FILE_ID.DIZ, 8.3 upper-case
  names dated from the commit; the two texts in code page 437 with CR LF, README.TXT within
  80 columns, FILE_ID.DIZ within 10 lines of 45; its ADVERT.COM, run in DOSBox with Esc
  typed ahead, ends with exit code 0 on the closing screen;
- the web zip, unpacked and served, runs advert in headless Chromium to its show loop, with
  the version in the page's bar;
- the Windows zip holds advert.exe, tiletest.exe, advert.scr, README.TXT (CR LF, within 80
  columns, with how to install the screensaver) and LICENSE.txt under one folder; the programs
  are 64-bit Windows executables carrying the version, and its advert.exe, run under Wine,
  shows its window and ends with 0 on the closing screen after Esc.

    test_release.py [--work FOLDER] [--jobs N]"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "packaging", "release"))
import harness as h  # noqa: E402
from harness import cdp, dosbox  # noqa: E402
from harness import web as w  # noqa: E402
from harness import wine  # noqa: E402
import make_release as release  # noqa: E402

DOS_NAME = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")
SHOW_LOOP_FRAME = 193  # advert's first frame of the show loop


def make_release(work, jobs, env=None, umask=0o022):
    """`make release` into WORK/dist, building in WORK/build; the folder of dist."""
    dist = os.path.join(work, "dist")
    command = ["make", "--no-print-directory", "-C", SOURCE, "release", f"DIST={dist}",
               f"RELEASE_WORK={os.path.join(work, 'build')}", f"JOBS={jobs}"]
    print(f"$ {' '.join(command)}", flush=True)
    result = subprocess.run(command, env=env, preexec_fn=lambda: os.umask(umask))
    h.check(result.returncode == 0, f"make release failed (exit {result.returncode})")
    return dist


def check_identical(first, second):
    names = sorted(os.listdir(first))
    h.check(names == sorted(os.listdir(second)), f"the two releases hold {names} and {sorted(os.listdir(second))}")
    differing = []
    for name in names:
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            if a.read() != b.read():
                differing.append(name)
    for name in differing:
        if shutil.which("diffoscope"):
            report = subprocess.run(["diffoscope", "--text", "-", "--max-report-size", "200000",
                                     os.path.join(first, name), os.path.join(second, name)],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode(errors="replace")
            print(f"diffoscope {name}:\n{report}")
    h.check(not differing, f"not the same in the two releases: {differing} (diffoscope's report above)")
    print(f"the two releases are the same to the byte: {', '.join(names)}")


def check_sums(dist, names):
    with open(os.path.join(dist, "SHA256SUMS"), encoding="ascii") as f:
        listed = [line.split("  ", 1)[1].rstrip("\n") for line in f]
    h.check(listed == sorted(names.values()), f"SHA256SUMS lists {listed}")
    result = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=dist,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    print(result.stdout.decode())
    h.check(result.returncode == 0, "sha256sum --check SHA256SUMS failed")


def check_source(tarball, version, work, jobs):
    prefix = f"corvisham-advert-{version}/"
    tracked = subprocess.run(["git", "-C", SOURCE, "ls-tree", "-r", "--name-only", "HEAD"],
                             stdout=subprocess.PIPE, check=True).stdout.decode().split("\n")
    ignored = subprocess.run(["git", "-C", SOURCE, "check-attr", "--stdin", "export-ignore"],
                             input="\n".join(tracked).encode(), stdout=subprocess.PIPE,
                             check=True).stdout.decode()
    left_out = {line.split(": ")[0] for line in ignored.splitlines() if line.endswith(": set")}
    h.check(left_out and all(name.startswith("docs/") for name in left_out),
            f"the files marked export-ignore are {sorted(left_out)}, not the docs' large pictures")
    expected = {name for name in tracked if name} - left_out
    with tarfile.open(tarball) as tar:
        members = tar.getmembers()
        files = {m.name[len(prefix):] for m in members if m.isfile() or m.issym()}
        h.check(all(m.name.startswith(prefix) or m.name == prefix.rstrip("/") for m in members),
                "the tarball has members outside its folder")
        h.check(files == expected, f"the tarball's files differ from the commit's: "
                                   f"missing {sorted(expected - files)[:5]}, extra {sorted(files - expected)[:5]}")
        odd = [(m.name, oct(m.mode), m.uname, m.uid) for m in members if m.isfile() and
               (m.mode not in (0o644, 0o755) or m.uid != 0 or m.uname != "root")]
        h.check(not odd, f"tarball members with other modes or owners: {odd[:5]}")
        release.safe_extract(tar, work)
    print(f"the tarball holds the commit's {len(files)} files, without {sorted(left_out)}")

    # Built as a user would, with the network of no use (the packages are all installed).
    tree = os.path.join(work, prefix)
    start = time.monotonic()
    with open(os.path.join(work, "build.log"), "wb") as log:
        result = subprocess.run(["make", "--no-print-directory", "build", f"JOBS={jobs}"], cwd=tree,
                                stdout=log, stderr=subprocess.STDOUT,
                                env=dict(os.environ, http_proxy="http://127.0.0.1:9",
                                         https_proxy="http://127.0.0.1:9"))
    if result.returncode != 0:
        with open(os.path.join(work, "build.log"), "rb") as log:
            print(log.read()[-4000:].decode(errors="replace"))
    h.check(result.returncode == 0, "make build in the unpacked tarball failed")
    print(f"make build in the unpacked tarball: {time.monotonic() - start:.0f} s")
    shown = subprocess.run([os.path.join(tree, "build", "tools", "capture", "advert-capture"), "--version"],
                           stdout=subprocess.PIPE, check=True).stdout.decode().splitlines()[0]
    h.check(shown.endswith(f" {version}"), f"the tarball's advert-capture --version says {shown!r}")


def check_deb(deb, version):
    field = subprocess.run(["dpkg-deb", "--field", deb, "Version"], stdout=subprocess.PIPE,
                           check=True).stdout.decode().strip()
    h.check(field == version, f"the package's version is {field}")


def check_dos_zip(path, version, epoch, work):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        h.check(names == ["ADVERT.COM", "FILE_ID.DIZ", "README.TXT", "TILETEST.COM"], f"the DOS zip holds {names}")
        h.check(all(DOS_NAME.match(n) for n in names), f"not 8.3 upper-case names: {names}")
        dated = release.zip_time(epoch)
        for info in infos:
            h.check(info.date_time == dated[:5] + (dated[5] // 2 * 2,),
                    f"{info.filename} is dated {info.date_time}, the commit {dated}")
            h.check(info.create_system == 0 and not info.extra, f"{info.filename}: not a plain DOS member")
        texts = {name: archive.read(name) for name in ("README.TXT", "FILE_ID.DIZ")}
        for name, (lines, columns) in {"README.TXT": (None, 80), "FILE_ID.DIZ": (10, 45)}.items():
            problems = release.dos_text_problems(texts[name], lines, columns)
            h.check(not problems, f"{name}: {'; '.join(problems)}")
            first = texts[name].decode("cp437").split("\r\n")[0]
            h.check(re.search(rf"\bv?{re.escape(version)}\b", first), f"{name} begins {first!r}, not version {version}")
        dos_dir = os.path.join(work, "dos")
        archive.extractall(dos_dir)

    # SNAPSHOT.COM and PUTKEYS.COM, the DOSBox harness's helpers, beside the unpacked programs.
    helpers = os.path.join(work, "helpers")
    subprocess.run(["make", "--no-print-directory", "-f", "src/platform/dos/dos.mk", f"DOS_BUILD={helpers}",
                    "test-helpers"], cwd=SOURCE, stdout=subprocess.DEVNULL, check=True)
    for helper in ("SNAPSHOT.COM", "PUTKEYS.COM"):
        shutil.copy(os.path.join(helpers, helper), dos_dir)
    with dosbox.DosRun(dos_dir, "ADVERT", dosbox.dummy_env(), keys=(dosbox.ESC,)) as run:
        code, after, _before = run.wait(timeout=120)
    rows = after.rows()
    h.check(code == 0, f"ADVERT.COM from the zip ended with exit code {code}; the screen:\n" + "\n".join(rows))
    with open(os.path.join(SOURCE, "docs", "closing-screen.txt"), encoding="utf-8") as f:
        closing = [line.rstrip() for line in f if line.strip()]
    missing = [line for line in closing if line not in rows]
    h.check(not missing, f"ADVERT.COM from the zip left no closing screen; missing {missing[:2]}; the screen:\n"
            + "\n".join(rows))
    print("ADVERT.COM from the DOS zip ran in DOSBox to its closing screen, exit code 0")


def check_web_zip(path, version, work):
    folder = f"corvisham-advert-{version}-web/"
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        h.check(all(n.startswith(folder) for n in names), f"web zip members outside {folder}: {names}")
        h.check(folder + "index.html" in names and folder + "LICENSE.txt" in names, f"the web zip holds {names}")
        archive.extractall(work)
    os.symlink(os.path.join(work, folder), os.path.join(work, "web"))  # where Site looks
    with w.Site(work) as site, cdp.Browser(1024, 768) as browser:
        w.open_page(browser, site, "index.html?time=12:34:56.78")
        w.wait_status(browser, lambda s: s["mode"] == 0x13 and s["frame"] >= SHOW_LOOP_FRAME + 10
                      and not s["ended"], "advert's show loop on the unzipped site")
        shown = browser.evaluate("document.getElementById('version').textContent")
        h.check(shown == f"corvisham-advert {version}", f"the page's bar shows {shown!r}")
    print("the web zip's page reached the show loop in headless Chromium, showing its version")


def check_windows_zip(path, version, work):
    folder = f"corvisham-advert-{version}-win64/"
    with zipfile.ZipFile(path) as archive:
        names = sorted(archive.namelist())
        expected = sorted(folder + n for n in ("advert.exe", "tiletest.exe", "advert.scr", "README.TXT", "LICENSE.txt"))
        h.check(names == expected, f"the Windows zip holds {names}")
        archive.extractall(work)
    with open(os.path.join(work, folder, "README.TXT"), "rb") as f:
        readme = f.read()
    problems = release.dos_text_problems(readme, None, release.README_COLUMNS)
    h.check(not problems, f"the Windows README.TXT: {problems}")
    h.check(b"right-click advert.scr and choose install" in readme.lower().replace(b"\r\n", b" "),
            "the Windows README.TXT does not tell how to install the screensaver")
    version_text = version.encode("utf-16-le")
    for program in ("advert.exe", "tiletest.exe", "advert.scr"):
        with open(os.path.join(work, folder, program), "rb") as f:
            data = f.read()
        pe = int.from_bytes(data[0x3C:0x40], "little")
        h.check(data[:2] == b"MZ" and data[pe:pe + 6] == b"PE\0\0\x64\x86",
                f"{program} is no 64-bit Windows executable")
        h.check(version_text in data, f"{program} does not carry the version {version}")
    with wine.Prefix() as prefix, h.Xvfb() as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home):
        with prefix.in_terminal(os.path.join(work, folder, "advert.exe"), xvfb) as program:
            window = wine.find_window(xvfb, "advert", program.running)
            h.press(xvfb, window, "Escape")
            code = program.wait()
            h.check(code == 0, f"the Windows zip's advert.exe ended with {code} after Esc")
            h.check(b"Corvisham BBS" in program.text(), "the Windows zip's advert.exe wrote no closing screen")
    print("the Windows zip's advert.exe ran under Wine to its closing screen")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", default=os.path.join(SOURCE, "build-release-check"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    version = release.project_version()
    names = release.file_names(version)
    epoch = int(subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct", "HEAD"],
                               stdout=subprocess.PIPE, check=True).stdout)
    try:
        first = make_release(os.path.join(work, "one"), args.jobs)
        second = make_release(os.path.join(work, "two", "elsewhere"), args.jobs,
                              env=dict(os.environ, TZ="Pacific/Kiritimati"), umask=0o077)
        check_identical(first, second)
        check_sums(first, names)
        check_deb(os.path.join(first, names["deb"]), version)
        check_dos_zip(os.path.join(first, names["dos"]), version, epoch, tempfile.mkdtemp(dir=work))
        check_web_zip(os.path.join(first, names["web"]), version, tempfile.mkdtemp(dir=work))
        check_windows_zip(os.path.join(first, names["windows"]), version, tempfile.mkdtemp(dir=work))
        check_source(os.path.join(first, names["source"]), version, tempfile.mkdtemp(dir=work), args.jobs)
    except (h.TestFailure, cdp.CdpError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
