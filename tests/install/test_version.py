"""The version agrees everywhere it appears: CMake's project() sets it, and `advert-capture
--version`, `pacing-report --version`, the web page's bar, the manual pages' footers, the
newest entries of debian/changelog, the AppStream metadata and NEWS.md (with the same date),
and the DOS README.TXT and FILE_ID.DIZ of the release all give that one."""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from email.utils import parsedate_to_datetime

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "packaging", "release"))
import make_release  # noqa: E402

LICENCE_LINE = "License MIT: <https://opensource.org/license/mit>"


def read(*path):
    with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
        return f.read()


def check_tool(path, name, version):
    result = subprocess.run([path, "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    lines = result.stdout.decode().splitlines()
    h.check(result.returncode == 0 and not result.stderr, f"{name} --version: exit {result.returncode}, "
                                                          f"stderr {result.stderr.decode()!r}")
    h.check(lines[:1] == [f"{name} (corvisham-advert) {version}"], f"{name} --version begins {lines[:1]}")
    h.check(LICENCE_LINE in lines and any(line.startswith("Copyright (c) ") for line in lines),
            f"{name} --version has no copyright or licence line: {lines}")


def test(build_dir):
    version = make_release.project_version()
    print(f"CMake's project() version: {version}")

    check_tool(os.path.join(build_dir, "tools", "capture", "advert-capture"), "advert-capture", version)
    pacing = os.path.join(build_dir, "tools", "pacing", "pacing-report")
    if os.path.exists(pacing):
        check_tool(pacing, "pacing-report", version)

    check_tool(os.path.join(build_dir, "advert-saver"), "advert-saver", version)

    for page in ("advert.6", "tiletest.6", "advert-capture.1", "advert-saver.6"):
        th = next(line for line in read("man", page).splitlines() if line.startswith(".TH"))
        h.check(f'"corvisham-advert {version}"' in th, f"{page} is headed {th!r}, not version {version}")

    entry = re.match(r"corvisham-advert \(([^)]+)\).*?\n -- .*?>  (.*)\n", read("debian", "changelog"), re.S)
    h.check(entry and entry.group(1) == version, f"debian/changelog's newest entry is {entry and entry.group(1)}")
    date = parsedate_to_datetime(entry.group(2)).date().isoformat()

    release = ElementTree.fromstring(read("packaging", "org.corvisham.Advert.metainfo.xml")).find("releases/release")
    h.check((release.get("version"), release.get("date")) == (version, date),
            f"the metadata's newest release is {release.get('version')} of {release.get('date')}, "
            f"debian/changelog's {version} of {date}")

    news = re.search(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)", read("NEWS.md"), re.M)
    h.check(news and news.groups() == (version, date), f"NEWS.md's newest release is {news and news.groups()}")

    site = os.path.join(build_dir, "web")
    for page in ("index.html", "tiletest.html"):
        if os.path.exists(os.path.join(site, page)):
            with open(os.path.join(site, page), encoding="utf-8") as f:
                shown = re.search(r'<span id="version">([^<]*)</span>', f.read())
            h.check(shown and shown.group(1) == f"corvisham-advert {version}",
                    f"the web page {page} shows the version as {shown and shown.group(1)!r}")

    for name in ("README.TXT", "FILE_ID.DIZ"):
        text = make_release.dos_text(read("packaging", "release", name), version, name).decode("cp437")
        h.check(re.search(rf"\bv?{re.escape(version)}\b", text.splitlines()[0]),
                f"{name}'s first line does not give version {version}: {text.splitlines()[0]!r}")


if __name__ == "__main__":
    h.run_test(test)
