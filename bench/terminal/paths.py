"""Measures the terminal video's two paths (docs/terminal.md) against mpv --vo=tct, a
truecolour video player of the same half-block cells: in a pseudo-terminal of 320 x 120 cells
that answers at once, each path's bytes a frame and frames a second in advert's show loop,
and mpv's bytes a frame playing the show loop's video (24-bit and --vo-tct-256); with
--terminals also in real terminals under Xvfb at 320 x 120 cells, through a relay
(relay.py) that counts the bytes and frames a second each reaches.

    PYTHONPATH=tests python3 bench/terminal/paths.py --build-dir build [--terminals xterm,kitty,...]
"""

import argparse
import fcntl
import os
import pty
import select
import struct
import subprocess
import tempfile
import termios
import time

import harness as h
from harness import terminal as t
from harness import terminals as ts
from harness import web as w

HERE = os.path.dirname(os.path.abspath(__file__))


def in_pty(command, env, kind, seconds=8.0, skip=8.0):
    """(bytes a frame, frames a second) of command in a 320 x 120 pseudo-terminal that
    answers each attributes request at once; kind "acks" counts those, "mpv" mpv's frames."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 120, 320, 0, 0))
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env,
                               start_new_session=True)
    os.close(slave)
    start = time.monotonic()
    counted = [0, 0]
    first = None
    tail = b""
    marker = b"\x1b[0;0f" if kind == "mpv" else b"\x1b[c"
    try:
        while time.monotonic() - start < skip + seconds:
            ready, _, _ = select.select([master], [], [], 0.2)
            if first is None and time.monotonic() - start >= skip:
                first = (time.monotonic(), list(counted))
            if not ready:
                continue
            chunk = os.read(master, 1 << 20)
            found = (tail + chunk).count(marker)
            tail = chunk[1 - len(marker):]
            counted[0] += len(chunk)
            counted[1] += found
            if kind == "acks" and found:
                os.write(master, b"\x1b[?62c" * found)
    finally:
        process.kill()
        process.wait()
        os.close(master)
    elapsed = time.monotonic() - first[0]
    frames = counted[1] - first[1][1]
    return (counted[0] - first[1][0]) / max(1, frames), frames / elapsed


def in_terminal(xvfb, name, command, kind, work):
    """(bytes a second, frames a second, the path the output shows) of command in terminal
    name, through the relay."""
    report = os.path.join(work, f"report-{name}-{kind}")
    if os.path.exists(report):
        os.remove(report)
    relay = [ts.PYTHON, os.path.join(HERE, "relay.py"), report, "8", "10", kind, *command]
    process = subprocess.Popen(ts.terminal_command(name, 320, 120, relay), env=xvfb.env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        h.wait_until(lambda: os.path.exists(report), timeout=120, what=f"the measurement in {name}")
        with open(report) as f:
            rate, frames, path = f.read().split()
        return float(rate), float(frames), path
    finally:
        try:
            os.killpg(process.pid, 9)
        except ProcessLookupError:
            pass
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--terminals", default="", help="real terminals to measure advert's paths in")
    parser.add_argument("--mpv-terminals", default="xterm", help="real terminals to measure mpv in too")
    parser.add_argument("--no-pty", action="store_true", help="measure in the real terminals only")
    args = parser.parse_args()
    advert = os.path.join(args.build_dir, "pinned", "advert")
    with tempfile.TemporaryDirectory() as work:
        video = os.path.join(work, "show.mkv")
        w.capture(args.build_dir, "--time", t.PINNED_TIME, "--video", video, "--video-preset", "cycle")
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM")}
        base["TERM"] = "xterm-256color"
        runs = {
            "as the probe chooses": ([advert], base, "acks"),
            "palette path": ([advert], dict(base, CORVISHAM_TERMINAL="palette"), "acks"),
            "direct path, 24-bit": ([advert], dict(base, CORVISHAM_TERMINAL="direct", COLORTERM="truecolor"), "acks"),
            "direct path, 256 colours": ([advert], dict(base, CORVISHAM_TERMINAL="direct"), "acks"),
            "mpv --vo=tct": (["mpv", "--vo=tct", "--no-config", "--no-audio", "--really-quiet", "--loop", video],
                             dict(base, COLORTERM="truecolor"), "mpv"),
            "mpv --vo=tct --vo-tct-256=yes": (["mpv", "--vo=tct", "--vo-tct-256=yes", "--no-config", "--no-audio",
                                               "--really-quiet", "--loop", video], base, "mpv"),
        }
        if not args.no_pty:
            print("In a pseudo-terminal of 320 x 120 cells that answers at once:")
        for what, (command, env, kind) in runs.items() if not args.no_pty else ():
            per_frame, rate = in_pty(command, env, kind)
            print(f"  {what}: {per_frame / 1000:.0f} KB a frame, {rate:.1f} frames a second")
        names = [n for n in args.terminals.split(",") if n]
        if names:
            print("In real terminals under Xvfb at 320 x 120 cells (bytes a second, frames a second):")
            with h.Xvfb(2600, 1400) as xvfb:
                for name in names:
                    for what, (command, env, kind) in runs.items():
                        if kind == "mpv" and name not in args.mpv_terminals.split(","):
                            continue
                        wrapped = ["env", "-u", "DISPLAY", *(f"{k}={v}" for k, v in env.items()
                                                              if k.startswith(("CORVISHAM", "COLORTERM"))), *command]
                        if "COLORTERM" not in env and "CORVISHAM_TERMINAL" in env:
                            wrapped = ["env", "-u", "COLORTERM", *wrapped[1:]]
                        rate, frames, path = in_terminal(xvfb, name, wrapped, kind, work)
                        shown = f", drawn on the {path} path" if kind == "acks" else ""
                        print(f"  {name}, {what}: {rate / 1e6:.2f} MB/s, {frames:.1f} frames a second"
                              f" ({rate / max(frames, 0.01) / 1000:.0f} KB a frame){shown}", flush=True)


if __name__ == "__main__":
    main()
