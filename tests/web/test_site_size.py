"""The web site as a visitor downloads it: each page names only files of the site, and the whole
of a page (HTML, style, scripts, WebAssembly, font), gzip-compressed, is under 64 KB."""

import gzip
import os
import re

import harness as h

LIMIT = 64 * 1024
PAGES = {"index.html": "advert", "tiletest.html": "tiletest"}


def test(build_dir):
    root = os.path.join(build_dir, "web")
    for page, program in PAGES.items():
        html = open(os.path.join(root, page)).read()
        named = set(re.findall(r'(?:src|href)="([^"#:]+)"', html))
        # The program's script fetches its .wasm and the page script the font.
        files = {page, *named, f"{program}.wasm", "text-font.bin"}
        total = 0
        for name in sorted(files):
            path = os.path.join(root, name)
            h.check(os.path.isfile(path), f"{page} needs {name}, which the site does not have")
            total += len(gzip.compress(open(path, "rb").read(), compresslevel=9))
        h.check(total < LIMIT, f"{page} and its files are {total} bytes gzip-compressed, over {LIMIT}")
        print(f"{page}: {len(files)} files, {total} bytes gzip-compressed")


if __name__ == "__main__":
    h.run_test(test)
