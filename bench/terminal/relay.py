"""Runs a command in a pseudo-terminal of its own inside the terminal this runs in, passing
everything through both ways, and counts what goes by: the bytes written to the terminal and
its frames, either the terminal's answers to the attributes request (advert's frames' ends)
or mpv --vo=tct's frame starts. After SKIP seconds it measures for SECONDS, writes
`bytes_per_second frames_per_second path` to REPORT and ends the command; path is what the
output shows of advert's: palette (OSC 4 colours after the alternate screen), truecolour
(SGR 38;2) or cube (SGR 38;5 alone).

    relay.py REPORT SKIP SECONDS acks|mpv COMMAND...
"""

import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import tty


def main():
    report, skip, seconds, kind = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    command = sys.argv[5:]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, inner = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(inner, termios.TIOCSWINSZ, size)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    marker = b"\x1b[0;0f" if kind == "mpv" else b"\x1b[?"
    counted = {"bytes": 0, "frames": 0}
    start = time.monotonic()
    measuring = None
    tail = b""
    head = bytearray()  # the output's first megabyte, for the path it shows
    try:
        while time.monotonic() - start < skip + seconds:
            ready, _, _ = select.select([0, inner], [], [], 0.2)
            now = time.monotonic()
            if measuring is None and now - start >= skip:
                measuring = (now, dict(counted))
            if inner in ready:
                try:
                    chunk = os.read(inner, 1 << 16)
                except OSError:
                    break
                os.write(1, chunk)
                counted["bytes"] += len(chunk)
                if len(head) < 1 << 20:
                    head += chunk
                if kind == "mpv":
                    counted["frames"] += (tail + chunk).count(marker)
                    tail = chunk[1 - len(marker):]
            if 0 in ready:
                chunk = os.read(0, 1 << 16)
                os.write(inner, chunk)
                if kind == "acks":
                    counted["frames"] += chunk.count(marker)
        now = time.monotonic()
        if measuring:
            elapsed = now - measuring[0]
            graphics = head[head.find(b"\x1b[?1049h"):]
            path = ("palette" if b"\x1b]4;0;rgb:" in graphics else "truecolour" if b"38;2;" in graphics
                    else "cube")
            with open(report + ".part", "w") as f:
                f.write(f"{(counted['bytes'] - measuring[1]['bytes']) / elapsed:.0f} "
                        f"{(counted['frames'] - measuring[1]['frames']) / elapsed:.2f} {path}\n")
            os.rename(report + ".part", report)
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)


if __name__ == "__main__":
    main()
