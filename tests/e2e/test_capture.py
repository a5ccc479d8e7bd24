"""advert-capture as a user runs it: on a terminal a long capture shows a progress line and
erases it at the end; through a pipe it prints nothing; either way the GIF is complete."""

import os
import pty
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402


def run_on_terminal(command):
    """Runs command with stderr on a pseudo-terminal; returns (exit code, what it wrote)."""
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=slave, close_fds=True)
    os.close(slave)
    output = bytearray()
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal's other side closed
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return process.wait(h.TIMEOUT), bytes(output)


def gif_picture_count(path):
    """Counts image descriptors by walking the GIF's blocks."""
    data = open(path, "rb").read()
    h.check(data[:6] == b"GIF89a", "not a GIF89a file")
    pos = 13 + ((3 << ((data[10] & 7) + 1)) if data[10] & 0x80 else 0)
    pictures = 0
    while data[pos] != 0x3B:
        if data[pos] == 0x21:  # extension: label, then sub-blocks
            pos += 2
        else:  # image: descriptor, local colour table, LZW minimum code size, sub-blocks
            flags = data[pos + 9]
            pos += 10 + ((3 << ((flags & 7) + 1)) if flags & 0x80 else 0) + 1
            pictures += 1
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    return pictures


def test(build_dir):
    capture = os.path.join(build_dir, "tools", "capture", "advert-capture")
    with tempfile.TemporaryDirectory() as folder:
        gif = os.path.join(folder, "cycle.gif")
        # Twice the size, one whole cycle: about a second of encoding.
        code, output = run_on_terminal([capture, "--gif-preset", "cycle", "--gif-scale", "2",
                                        "--gif", gif])
        h.check(code == 0, f"exit code {code}: {output!r}")
        text = output.decode(errors="replace")
        h.check("\radvert-capture: GIF picture " in text, f"no progress line: {text[-200:]!r}")
        h.check(text.endswith("\r\x1b[K"), f"the progress line is not erased: {text[-60:]!r}")
        h.check(gif_picture_count(gif) == 254, "the GIF does not hold 254 pictures")
        h.check(sorted(os.listdir(folder)) == ["cycle.gif"], f"left behind: {os.listdir(folder)}")

        piped = subprocess.run([capture, "--gif-preset", "cycle", "--gif-scale", "2", "--gif", gif],
                               capture_output=True, timeout=h.TIMEOUT)
        h.check(piped.returncode == 0 and piped.stderr == b"",
                f"through a pipe: exit {piped.returncode}, stderr {piped.stderr[-200:]!r}")


if __name__ == "__main__":
    h.run_test(test)
