"""Run inside a terminal by the real terminals' tests, before and after the program: writes to
the file given the terminal's answers to palette queries of a few entries and to a query of
the cursor's visibility (DECRQM 25; nothing, where it answers none), so that the two can be
compared: the program must leave the palette and the cursor as it found them. Reads until the
attributes' answer that follows, for at most two seconds."""

import os
import select
import sys
import termios
import time
import tty

ENTRIES = (0, 1, 7, 15, 16, 17, 22, 100, 196, 231, 255)


def main(path):
    fd = sys.stdin.fileno()
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(sys.stdout.fileno(), b"".join(b"\x1b]4;%d;?\x1b\\" % n for n in ENTRIES) + b"\x1b[?25$p\x1b[c")
        heard = b""
        deadline = time.monotonic() + 2.0
        while time.monotonic() < deadline and not (heard.rstrip().endswith(b"c") and b"\x1b[?" in heard):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if ready:
                heard += os.read(fd, 4096)
    finally:
        termios.tcsetattr(fd, termios.TCSAFLUSH, saved)
    # All before the attributes' answer (the last CSI ? ... c).
    end = heard.rfind(b"\x1b[?")
    answers = heard[:end] if end >= 0 and heard.endswith(b"c") else heard
    with open(path + ".part", "wb") as f:
        f.write(answers)
    os.rename(path + ".part", path)


if __name__ == "__main__":
    main(sys.argv[1])
