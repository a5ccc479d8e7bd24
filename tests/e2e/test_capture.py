"""advert-capture as a user runs it: on a terminal a long capture shows a progress line and
erases it at the end; through a pipe it prints nothing; either way the GIF is complete. A
signal mid-run leaves no temporary file; a long GIF fits in a small address space."""

import os
import pty
import signal
import subprocess
import tempfile

import harness as h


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


# A capture that would run for minutes: every frame of 900,000 into a GIF, a still and a log.
LONG_CAPTURE = ["--esc-frame", "900000", "--gif", "long.gif", "--from", "1", "--to", "last",
                "--gif-step", "1", "--still", "last:last.png", "--palette-log", "log.txt"]


def check_signals_remove_temporary_files(capture):
    """SIGINT, SIGTERM and SIGHUP: one line, the files gone, the process ended by the signal.
    SIGPIPE, from a reader of standard output that went away: the same without the line."""
    for number, line in [(signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM"),
                         (signal.SIGHUP, "SIGHUP"), (signal.SIGPIPE, None)]:
        with tempfile.TemporaryDirectory() as folder:
            arguments = LONG_CAPTURE if line else LONG_CAPTURE[:-1] + ["-"]
            process = subprocess.Popen([capture] + arguments, cwd=folder, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)

            def growing_temporary_file():
                for name in os.listdir(folder):
                    if ".tmp-" in name and os.path.getsize(os.path.join(folder, name)) > 100_000:
                        return name
                return None
            h.wait_until(growing_temporary_file, what="a temporary file of 100 KB")
            if line:
                process.send_signal(number)
            else:
                process.stdout.read(1000)
                process.stdout.close()
            _, error = process.communicate(timeout=h.TIMEOUT)
            h.check(process.returncode == -number,
                    f"{number!r}: exit {process.returncode}, stderr {error[-200:]!r}")
            expected = f"advert-capture: stopped by {line}; temporary files removed\n" if line else ""
            h.check(error.decode() == expected, f"{number!r}: stderr {error[-200:]!r}")
            h.check(os.listdir(folder) == [], f"{number!r}: left behind {os.listdir(folder)}")


def check_memory_stays_flat(capture):
    """About 1,600 different GIF pictures (100 MB if they were kept) within 48 MB of memory
    (the largest resident set: the video libraries the tool links map much address space that
    it never touches)."""
    with tempfile.TemporaryDirectory() as folder:
        process = subprocess.Popen([capture, "--esc-frame", "3000",
                                    "--gif", "long.gif", "--from", "1", "--to", "last", "--gif-step", "1",
                                    "--still", "last:last.png", "--scale", "4:3"],
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        error = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        h.check(process.returncode == 0, f"exit {process.returncode}: {error[-200:]!r}")
        h.check(usage.ru_maxrss < 48 << 10, f"{usage.ru_maxrss} KB resident at most")
        h.check(gif_picture_count(os.path.join(folder, "long.gif")) > 1500, "too few pictures")


def test(build_dir):
    capture = os.path.join(build_dir, "tools", "capture", "advert-capture")
    check_signals_remove_temporary_files(capture)
    check_memory_stays_flat(capture)
    with tempfile.TemporaryDirectory() as folder:
        gif = os.path.join(folder, "cycle.gif")
        # Twice the size, one whole cycle: about a second of encoding.
        code, output = run_on_terminal([capture, "--gif-preset", "cycle", "--gif-scale", "2",
                                        "--gif", gif])
        h.check(code == 0, f"exit code {code}: {output!r}")
        text = output.decode(errors="replace")
        h.check("\radvert-capture: frame " in text, f"no progress line: {text[-200:]!r}")
        h.check(text.endswith("\r\x1b[K"), f"the progress line is not erased: {text[-60:]!r}")
        h.check(gif_picture_count(gif) == 254, "the GIF does not hold 254 pictures")
        h.check(sorted(os.listdir(folder)) == ["cycle.gif"], f"left behind: {os.listdir(folder)}")

        piped = subprocess.run([capture, "--gif-preset", "cycle", "--gif-scale", "2", "--gif", gif],
                               capture_output=True, timeout=h.TIMEOUT)
        h.check(piped.returncode == 0 and piped.stderr == b"",
                f"through a pipe: exit {piped.returncode}, stderr {piped.stderr[-200:]!r}")


if __name__ == "__main__":
    h.run_test(test)
