"""The web page's tests' helpers, imported as `from harness import web as w`: the site served on
an ephemeral port of 127.0.0.1, headless Chromium on it (harness.cdp), advert-capture's
outputs, PNG pictures. Standard library only; the harness gives check, wait_until and
run_test."""

import base64
import functools
import http.server
import os
import subprocess
import tempfile
import threading

import harness as h
from harness import cdp


# ---- The site ----------------------------------------------------------------------------
class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Site:
    """build/web served as a plain static site, as any file host would, on a free port."""

    def __init__(self, build_dir):
        self.root = os.path.join(build_dir, "web")
        h.check(os.path.isfile(os.path.join(self.root, "index.html")),
                f"no site in {self.root}: build it with `make web`")
        handler = functools.partial(_QuietHandler, directory=self.root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def open_page(browser, site, path):
    """Loads a page with the keyboard focus on it, as a visitor's tab would have it."""
    browser.focus_page()
    browser.navigate(site.url(path))
    return browser.wait_for("VgaPage.status().ready", what="the program to start")


def status(browser):
    return browser.evaluate("VgaPage.status()")


def wait_status(browser, predicate, what, timeout=h.TIMEOUT):
    last = {}

    def attempt():
        last["status"] = status(browser)
        return predicate(last["status"])
    try:
        h.wait_until(attempt, timeout=timeout, interval=0.05, what=what)
    except h.TestFailure as failure:
        raise h.TestFailure(f"{failure}; the page's state: {last.get('status')}") from None
    return last["status"]


# ---- advert-capture ------------------------------------------------------------------------
def capture(build_dir, *args):
    tool = os.path.join(build_dir, "tools", "capture", "advert-capture")
    result = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)
    h.check(result.returncode == 0, f"advert-capture {' '.join(args)} failed: {result.stderr.strip()}")


# ---- Pictures ------------------------------------------------------------------------------
class Picture:
    """Decoded PNG: width, height, and pixels as RGB tuples row by row; for an indexed PNG
    also its indices and palette."""

    def __init__(self, width, height, rgb, indices=None, palette=None):
        self.width, self.height, self.rgb = width, height, rgb
        self.indices, self.palette = indices, palette

    def at(self, x, y):
        return self.rgb[y * self.width + x]


def read_png(data):
    """An 8-bit PNG (RGB, palette or RGBA) as a Picture."""
    width, height, pixels, channels, palette = h.decode_png(data)
    if palette is not None:
        return Picture(width, height, [palette[i] for i in pixels], indices=pixels, palette=palette)
    return Picture(width, height, [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), channels)])


def page_picture(browser):
    """The indices (64,000 bytes) and 6-bit registers (768 bytes) the page last drew from."""
    data = browser.evaluate("VgaPage.picture()")
    return base64.b64decode(data["indices"]), base64.b64decode(data["registers"])


def temporary_dir():
    return tempfile.TemporaryDirectory(prefix="web-test-")


class Browsers:
    """Browsers for a table of cases: each opened at its first case (start() makes it) and kept
    for the next ones, one at a time; close() ends the one open."""

    def __init__(self):
        self.open = {}

    def get(self, name, start):
        if name not in self.open:
            self.close()
            self.open[name] = start()
        return self.open[name]

    def close(self):
        while self.open:
            self.open.popitem()[1].close()


def run(test):
    """Runs test(build_dir, site, browser) with a fresh site and browser."""
    def whole(build_dir):
        with Site(build_dir) as site, cdp.Browser(1600, 1200) as browser:
            try:
                test(build_dir, site, browser)
            except cdp.CdpError as error:
                raise h.TestFailure(f"browser: {error}") from None
    h.run_test(whole)
