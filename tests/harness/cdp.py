# A small DevTools-protocol client: Debian's headless Chromium driven over a pipe, stdlib only.
"""Starts chromium with --remote-debugging-pipe (commands on fd 3, replies and events on fd 4,
each message JSON ended by a NUL byte) in a fresh profile, and drives one page of it."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class CdpError(RuntimeError):
    pass


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no chromium found: install the Debian package 'chromium'")


def wait_for_page(evaluate, expression, timeout, what, error):
    """A browser's wait_for: polls evaluate(expression) until it is truthy and returns its
    value; raises error (the browser's own exception class) at the timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = evaluate(expression)
        if last:
            return last
        time.sleep(0.05)
    raise error(f"timed out after {timeout} s waiting for {what or expression} (last: {last!r})")


class Browser:
    """One headless Chromium with one page; use as a context manager."""

    def __init__(self, width=1024, height=768, extra_args=()):
        self.width, self.height = width, height
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [
            chromium_path(),
            "--headless",
            "--remote-debugging-pipe",
            f"--user-data-dir={self.profile}",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--disable-default-apps",
            "--mute-audio",
            # WebGL from the CPU: no GPU is needed, and the same pixels come out everywhere.
            "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader",
            # A page in a headless browser is never hidden: its timers and frames run at the
            # full rate even though no window is shown.
            "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            f"--window-size={width},{height}",
        ]
        args.extend(extra_args)
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
        args.append("about:blank")

        def child_fds():
            # Copies first, so that neither end is overwritten when it already sits on 3 or 4;
            # dup2 makes the two inheritable.
            read_end, write_end = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self._stderr = tempfile.TemporaryFile()
        # Python's own descriptors are not inherited, so only 3 and 4 (made by the dup2 in
        # the child) reach chromium besides the standard three.
        self.process = subprocess.Popen(args, close_fds=False, preexec_fn=child_fds,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._replies = {}
        self._events = []
        self._lock = threading.Condition()
        self._closed = False
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()
        self.session = None
        try:
            self._attach()
        except Exception:
            self.close()
            raise

    # ---- plumbing -------------------------------------------------------------------------
    def _read_loop(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                data = json.loads(message)
                with self._lock:
                    if "id" in data:
                        self._replies[data["id"]] = data
                    else:
                        self._events.append(data)
                    self._lock.notify_all()

    def send(self, method, params=None, session=True, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        try:
            os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise CdpError(f"chromium has ended; {method} not sent: {self.stderr_tail()}") from None
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                if self._closed:
                    raise CdpError(f"chromium ended while waiting for {method}: {self.stderr_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"no reply to {method} within {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def wait_event(self, method, timeout=30, predicate=None):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for index, event in enumerate(self._events):
                    if event.get("method") == method and (predicate is None or predicate(event["params"])):
                        del self._events[index]
                        return event["params"]
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise CdpError(f"no {method} event within {timeout} s")
                self._lock.wait(left)

    def stderr_tail(self):
        self._stderr.seek(0)
        return self._stderr.read().decode(errors="replace")[-2000:]

    def _attach(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        if pages:
            target = pages[0]["targetId"]
        else:
            target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.set_viewport(self.width, self.height)

    # ---- what the tests use ---------------------------------------------------------------
    def set_viewport(self, width, height):
        self.width, self.height = width, height
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def focus_page(self):
        """The page holding the keyboard focus, as a visitor's tab would (headless, no page has it)."""
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})

    def navigate(self, url, timeout=30):
        with self._lock:
            self._events = [e for e in self._events if e.get("method") != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired", timeout)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when it is a promise), as JSON data."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"page threw while evaluating {expression[:80]!r}: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, what=None):
        """Polls until expression is truthy in the page; returns its value."""
        return wait_for_page(self.evaluate, expression, timeout, what, CdpError)

    # Esc in fullscreen reaches the page: it holds the key with the Keyboard Lock API.
    escape_leaves_fullscreen = False

    def key(self, key, code, key_code, modifiers=0, text=None, seen=True):
        """One key press and release as the keyboard would give it (modifiers: 1 Alt, 2 Ctrl,
        4 Meta, 8 Shift), handled by the page when this returns (seen: as harness.firefox's)."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code,
                "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": key_code,
                                             "nativeVirtualKeyCode": key_code, "modifiers": modifiers})

    def tap(self, x, y):
        for kind in ("touchStart", "touchEnd"):
            points = [{"x": x, "y": y}] if kind == "touchStart" else []
            self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def screenshot_png(self):
        data = self.send("Page.captureScreenshot", {"format": "png", "fromSurface": True})["data"]
        return base64.b64decode(data)

    def close(self):
        try:
            if self.process.poll() is None:
                try:
                    self.send("Browser.close", session=False, timeout=5)
                except CdpError:
                    pass
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            for fd in (self._to_browser, self._from_browser):
                try:
                    os.close(fd)
                except OSError:
                    pass
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
