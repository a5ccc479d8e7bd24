"""Debian's Firefox ESR for the web page's tests, beside harness.cdp's Chromium and with the same
methods (navigate, evaluate, wait_for, key, screenshot_png, set_viewport, focus_page, close):
a real window on a private Xvfb under openbox, driven over WebDriver BiDi (Firefox's own
--remote-debugging-port, through Debian's python3-websocket), its keys typed by xdotool as a
keyboard would, so that the browser's own shortcuts (the menu bar's F10) meet them too."""

import base64
import json
import os
import re
import shutil
import subprocess
import tempfile

import websocket

import harness as h
from harness.cdp import CdpError, wait_for_page

# The WebDriver key values of harness.cdp's key codes that xdotool names differently, and the
# X keysyms of the DOM codes the tests type.
KEYSYMS = {
    "Escape": "Escape", "Enter": "Return", "Space": "space", "Tab": "Tab", "Backspace": "BackSpace",
    "Minus": "minus", "ArrowUp": "Up", "ArrowDown": "Down", "ArrowLeft": "Left", "ArrowRight": "Right",
    "Pause": "Pause", "ScrollLock": "Scroll_Lock", "Numpad8": "KP_Up",
}
MODIFIERS = [(1, "alt"), (2, "ctrl"), (4, "super"), (8, "shift")]  # harness.cdp's bits

# Counts the keys let go of that the page saw, so that key() returns once a key has arrived.
KEYS_SEEN = """() => { window.keysSeen = 0;
  window.addEventListener('keyup', () => { window.keysSeen += 1; }, true); }"""


class BidiError(CdpError):
    """A failure in Firefox's driving: caught as harness.cdp's are."""


def firefox_path():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    raise BidiError("no firefox found: install the Debian package 'firefox-esr'")


def keysym(key, code):
    if code in KEYSYMS:
        return KEYSYMS[code]
    if re.fullmatch(r"Key[A-Z]", code):
        return code[3].lower()
    if re.fullmatch(r"Digit\d", code):
        return code[5]
    if re.fullmatch(r"F\d+", code):
        return code
    raise BidiError(f"no X keysym for {key!r} ({code})")


class Browser:
    """One Firefox window with one tab; prefs (name -> value) go into its fresh profile."""

    def __init__(self, width=1024, height=768, prefs=None):
        self.profile = tempfile.mkdtemp(prefix="web-test-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as out:
            for name, value in {"layout.css.devPixelsPerPx": "1.0", **(prefs or {})}.items():
                out.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.xvfb = h.Xvfb(max(1280, width + 200), max(1024, height + 240))
        self.window_manager = None
        self.process = None
        self.ws = None
        try:
            self.window_manager = h.WindowManager(self.xvfb, self.profile)
            env = self.xvfb.env()
            env["HOME"] = self.profile
            env["MOZ_CRASHREPORTER_DISABLE"] = "1"
            self._stderr = tempfile.TemporaryFile()
            self.process = subprocess.Popen(
                [firefox_path(), "--remote-debugging-port=0", "--profile", self.profile, "--no-remote",
                 "--new-instance", "about:blank"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._stderr)
            self.ws = websocket.create_connection(self._bidi_address() + "/session", suppress_origin=True,
                                                  timeout=60)
            self._next_id = 0
            self.send("session.new", {"capabilities": {}})
            self.context = self.send("browsingContext.getTree", {})["contexts"][0]["context"]
            self.send("script.addPreloadScript", {"functionDeclaration": KEYS_SEEN})
            self.window = h.wait_until(self._find_window, what="Firefox's window")
            self.set_viewport(width, height)
        except Exception:
            self.close()
            raise

    # ---- plumbing -------------------------------------------------------------------------
    def _bidi_address(self):
        def listening():
            if self.process.poll() is not None:
                raise BidiError(f"firefox ended with {self.process.returncode}: {self.stderr_tail()}")
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.stderr_tail())
            return found and found.group(1)
        return h.wait_until(listening, interval=0.05, what="Firefox's WebDriver BiDi address")

    def _find_window(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "firefox"], env=self.xvfb.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=h.TIMEOUT)
        ids = result.stdout.split()
        return int(ids[-1]) if ids else None

    def stderr_tail(self):
        self._stderr.seek(0)
        return self._stderr.read().decode(errors="replace")[-2000:]

    def send(self, method, params):
        """One BiDi command's result; events that come in between are not needed here."""
        self._next_id += 1
        ident = self._next_id
        try:
            self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
            while True:
                reply = json.loads(self.ws.recv())
                if reply.get("id") == ident:
                    break
        except (websocket.WebSocketException, OSError) as error:
            raise BidiError(f"{method}: the connection to firefox failed ({error}): {self.stderr_tail()}") from None
        if reply.get("type") == "error":
            raise BidiError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply["result"]

    # ---- what the tests use ---------------------------------------------------------------
    def set_viewport(self, width, height):
        self.width, self.height = width, height
        self.send("browsingContext.setViewport",
                  {"context": self.context, "viewport": {"width": width, "height": height}})

    def focus_page(self):
        """The window active and its page holding the keyboard focus, as a visitor's would be
        after a click on it (Firefox starts with the focus in its address bar); the pointer
        then leaves the window."""
        h.x_tool(self.xvfb, "xdotool", "windowactivate", "--sync", str(self.window))
        x, y = self.evaluate("[mozInnerScreenX, mozInnerScreenY]")
        h.x_tool(self.xvfb, "xdotool", "mousemove", "--sync", str(int(x) + self.width // 2),
                 str(int(y) + self.height // 2), "click", "1")
        h.x_tool(self.xvfb, "xdotool", "mousemove", "--sync", str(self.xvfb.width - 1), str(self.xvfb.height - 1))

    def navigate(self, url, timeout=30):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when it is a promise), as JSON data."""
        result = self.send("script.evaluate", {
            "expression": f"(async () => JSON.stringify(await ({expression})))()",
            "target": {"context": self.context}, "awaitPromise": True})
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BidiError(f"page threw while evaluating {expression[:80]!r}: {details.get('text')}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait_for(self, expression, timeout=30, what=None):
        """Polls until expression is truthy in the page; returns its value."""
        return wait_for_page(self.evaluate, expression, timeout, what, BidiError)

    # Firefox keeps Esc in fullscreen to leave it (it has no Keyboard Lock): the page never sees it.
    escape_leaves_fullscreen = True

    def key(self, key, code, key_code, modifiers=0, text=None, seen=True):
        """One key press and release typed on the X server's keyboard (harness.cdp's
        arguments; key_code and text are implied by the key); returns once the page has seen
        it let go of, unless seen is false (a key the browser keeps for itself)."""
        combination = "+".join([name for bit, name in MODIFIERS if modifiers & bit] + [keysym(key, code)])
        before = self.evaluate("window.keysSeen") if seen else None
        h.x_tool(self.xvfb, "xdotool", "key", "--clearmodifiers", combination)
        if seen:
            h.wait_until(lambda: (self.evaluate("window.keysSeen") or 0) > (before or 0), timeout=10,
                         interval=0.02, what=f"the page to see {combination}")

    def screenshot_png(self):
        data = self.send("browsingContext.captureScreenshot", {"context": self.context, "origin": "viewport"})["data"]
        return base64.b64decode(data)

    def close(self):
        try:
            if self.ws is not None:
                try:
                    self.send("browser.close", {})
                except BidiError:
                    pass
                self.ws.close()
            if self.process is not None and self.process.poll() is None:
                try:
                    self.process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            if self.window_manager is not None:
                self.window_manager.stop()
            self.xvfb.stop()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
