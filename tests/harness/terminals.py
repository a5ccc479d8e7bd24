"""Terminals that misbehave, for the terminal video's tests, imported as `from harness import
terminals as ts`: a pseudo-terminal (harness.terminal's Pty and Model) whose link can stall and
recover, or whose answers come late; the program's process state; waits for what it draws."""

import fcntl
import os
import termios
import threading
import time

import harness as h
from harness import terminal as t

TIOCGPTPEER = 0x5441


class FaultyPty(t.Pty):
    """A Pty whose terminal stops reading on stall() and reads again on recover(), and whose
    answers come answer_delay seconds after the questions (0: at once). With a shell, the
    terminal's own end stays open after the program, as the shell that started it keeps it:
    what arrives then is echoed or waits to be read as it would for the shell."""

    def __init__(self, path, env, answer_delay=0.0, shell=False, **options):
        self.flowing = threading.Event()
        self.flowing.set()
        self.answer_delay = answer_delay
        self.answers_sent = []
        super().__init__(path, env, **options)
        self.model.strict = False
        self.shell = self._peer() if shell else None

    def wait(self, timeout=h.TIMEOUT):
        if self.shell is None:
            return super().wait(timeout)
        try:
            return self.process.wait(timeout)
        except Exception:
            raise h.TestFailure(f"the program did not end within {timeout:.0f} s") from None

    def wait_for_answers_sent(self):
        """Waits until every late answer has been sent."""
        for sent in self.answers_sent:
            h.check(sent.wait(h.TIMEOUT), "a late answer was never sent")

    def _peer(self):
        """The terminal's own end, as a program in it has it, opened anew (kept open, it would
        keep the terminal from seeing the program's end)."""
        return fcntl.ioctl(self.master, TIOCGPTPEER, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def stall(self):
        self.flowing.clear()

    def recover(self):
        self.flowing.set()

    def _received(self, chunk):
        self.flowing.wait()
        if not self.answer_delay:
            return super()._received(chunk)
        with self.model_lock:
            answers = self.model.feed(chunk)
        if answers and self.answering:
            sent = threading.Event()
            self.answers_sent.append(sent)
            def answer():
                try:
                    os.write(self.master, answers)
                except OSError:
                    pass
                sent.set()
            threading.Timer(self.answer_delay, answer).start()
        return True

    def link_full(self):
        """Whether the program can write no more: a byte (NUL, which terminals ignore) no
        longer fits into the stream."""
        peer = self._peer()
        try:
            os.write(peer, b"\0")
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(peer)

    def left_to_read(self):
        """What the shell (or a program started in the terminal now) would read at once."""
        peer = self.shell if self.shell is not None else self._peer()
        try:
            attributes = termios.tcgetattr(peer)
            attributes[3] &= ~termios.ICANON
            attributes[6][termios.VMIN] = 0
            attributes[6][termios.VTIME] = 0
            termios.tcsetattr(peer, termios.TCSANOW, attributes)
            return os.read(peer, 4096)
        except BlockingIOError:
            return b""
        finally:
            if peer != self.shell:
                os.close(peer)

    def stop(self):
        self.recover()
        super().stop()
        if self.shell is not None:
            os.close(self.shell)
            self.shell = None


def process_state(pid):
    """The process's state letter (R, S, T for stopped, ...), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def wait_for_state(pid, letter, what):
    h.wait_until(lambda: process_state(pid) == letter, what=what)


def frames(program):
    return program.snapshot(lambda m: sum(1 for kind, _ in m.events if kind == "frame"))


def wait_for_frames(program, count, what):
    """Waits until count more frames than now have been drawn and answered."""
    first = frames(program)
    def drawn():
        h.check(program.running(), f"the program ended before {what}: {program.text()[-300:]!r}")
        return frames(program) >= first + count
    h.wait_until(drawn, what=what)


def raw(settings):
    """Whether the modes are the program's: no echo, no line editing."""
    return not settings[3] & (termios.ECHO | termios.ICANON)


def ended_within(program, seconds):
    """Waits for the program to end; the seconds it took (failing past seconds)."""
    start = time.monotonic()
    try:
        program.process.wait(seconds)
    except Exception:
        raise h.TestFailure(f"the program did not end within {seconds} s") from None
    return time.monotonic() - start


def check_given_back(program, settings, what):
    """The terminal as it was: the normal screen, the cursor shown, no palette entry of the
    program's left, the same modes."""
    shown = program.snapshot(lambda m: (m.on_alternate, m.cursor_shown,
                                        [i for i in range(256) if m.colour(i) != t.default_colour(i)]))
    h.check(shown[0] is False, f"{what}: the terminal is left on the alternate screen")
    h.check(shown[1], f"{what}: the cursor is left hidden")
    h.check(not shown[2], f"{what}: palette entries {shown[2][:8]}... are left changed")
    h.check(program.terminal_settings() == settings, f"{what}: the terminal's modes changed")
