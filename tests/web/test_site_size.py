"""The web site as a visitor downloads it: each page names only files of the site, fetches
nothing by script (the WebAssembly and the font are inside the scripts, so that the page runs
from file:// too), and the whole of a page (HTML, style, scripts), gzip-compressed, is under
64 KB."""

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
        files = {page, *named}
        h.check(f"{program}.js" in named, f"{page} does not load {program}.js")
        wasm = open(os.path.join(root, f"{program}.js")).read()
        h.check('wasmBinaryFile="data:application/octet-stream;base64,' in wasm,
                f"{program}.js does not carry its WebAssembly")
        h.check("fetch(" not in open(os.path.join(root, "page.js")).read(), "page.js fetches a file")
        total = 0
        for name in sorted(files):
            path = os.path.join(root, name)
            h.check(os.path.isfile(path), f"{page} needs {name}, which the site does not have")
            total += len(gzip.compress(open(path, "rb").read(), compresslevel=9))
        h.check(total < LIMIT, f"{page} and its files are {total} bytes gzip-compressed, over {LIMIT}")
        print(f"{page}: {len(files)} files, {total} bytes gzip-compressed")


if __name__ == "__main__":
    h.run_test(test)
