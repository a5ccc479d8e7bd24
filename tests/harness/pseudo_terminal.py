"""Programs under a pseudo-terminal of their own, its output kept."""

import fcntl
import os
import pty
import struct
import subprocess
import termios
import threading

from harness.checks import TIMEOUT, TestFailure


class TerminalProgram:
    """A program whose standard input and output are a pseudo-terminal of 80 x 25 or size (its
    controlling terminal, so ^C typed there reaches it as SIGINT); all output is kept."""

    def __init__(self, path, env, stderr_apart=False, term="xterm", stdout_closed=False, size=(80, 25)):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[1], size[0], 0, 0))
        env = dict(env)
        env["TERM"] = term
        self.stderr_pipe = None
        stderr = slave
        if stderr_apart:
            self.stderr_pipe = subprocess.PIPE
            stderr = subprocess.PIPE

        def start_in_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if stdout_closed:  # as the shell's `>&-`
                os.close(1)
        self.initial_settings = termios.tcgetattr(slave)  # before the program can change them
        self.process = subprocess.Popen(
            [path], stdin=slave, stdout=slave, stderr=stderr, env=env, close_fds=True,
            start_new_session=True, preexec_fn=start_in_terminal)
        os.close(slave)
        self.master = master
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.stderr_text = b""

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk
            if not self._received(chunk):
                return

    def _received(self, chunk):
        """Called on the reader thread with each chunk once it is in the output; a subclass
        answers as a terminal would. False stops the reading."""
        return True

    @property
    def pid(self):
        return self.process.pid

    def text(self):
        with self.lock:
            return bytes(self.output)

    def type(self, data):
        os.write(self.master, data)

    def wait(self, timeout=TIMEOUT):
        """The exit code, once the program has ended and its output is all read."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {timeout:.0f} s")
        if self.process.stderr:
            self.stderr_text = self.process.stderr.read()
        self.reader.join(5)
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def terminal_settings(self):
        return termios.tcgetattr(self.master)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
