"""The screensaver's cost: CPU of advert-saver and of the X server (Xvfb) during the show loop,
full screen on the root window at 1920 x 1080 and 3840 x 2160 (at 24 bits, and at 8 bits with
a pseudo-colour visual), beside advert's window in fullscreen (openbox, F11) on the same
screen. Each run waits for the show loop (the pinned programs, checked against
advert-capture's headless run), then reads both processes' CPU time (/proc/PID/stat) over
SECONDS of it.

    PYTHONPATH=tests python3 bench/saver/saver_cpu.py --build-dir build [--seconds 10] [--runs 3]
"""

import argparse
import os
import tempfile
import time

import harness as h
from harness import xscreensaver as s

TICKS = os.sysconf("SC_CLK_TCK")
SIZES = ((1920, 1080), (3840, 2160))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def measure(pids, seconds):
    before = [cpu_seconds(pid) for pid in pids]
    start = time.monotonic()
    time.sleep(seconds)
    took = time.monotonic() - start
    return [100 * (cpu_seconds(pid) - b) / took for pid, b in zip(pids, before)]


def fitted(width, height):
    picture_height = height
    picture_width = (height * 4 + 1) // 3
    return ((width - picture_width) // 2, 0, picture_width, picture_height)


def saver_run(build_dir, reference, size, seconds, depth=24):
    indices, palettes = reference
    with h.Xvfb(*size, depth=depth) as xvfb, s.Saver(s.pinned_saver(build_dir), ["--root"], xvfb.env()) as saver:
        grab = lambda: h.canvas_pixels(h.screenshot(xvfb), fitted(*size))
        s.wait_for_picture(grab, indices, palettes, "the show loop")
        return measure([saver.pid, xvfb.process.pid], seconds)


def window_run(build_dir, reference, size, seconds):
    indices, palettes = reference
    advert = os.path.join(build_dir, "pinned", "advert")
    with h.Xvfb(*size) as xvfb, tempfile.TemporaryDirectory() as home, h.WindowManager(xvfb, home), \
            h.TerminalProgram(advert, xvfb.env()) as program:
        window = h.find_window(xvfb, program)
        h.press(xvfb, window, "F11")
        h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == size, what="fullscreen")
        grab = lambda: h.canvas_pixels(h.screenshot(xvfb), fitted(*size))
        s.wait_for_picture(grab, indices, palettes, "the show loop")
        return measure([program.pid, xvfb.process.pid], seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    with tempfile.TemporaryDirectory() as work:
        reference = s.reference(build_dir, work)
    print(f"{'screen':>11}  {'what':<28} {'program %':>10} {'X server %':>10}")
    for size in SIZES:
        runs = (("advert-saver --root", saver_run), ("advert, window fullscreen", window_run),
                ("advert-saver --root, 8 bits", lambda *a: saver_run(*a, depth=8)))
        for name, run in runs:
            for _ in range(args.runs):
                program, server = run(build_dir, reference, size, args.seconds)
                print(f"{size[0]:>5} x {size[1]:<4}  {name:<28} {program:>10.2f} {server:>10.2f}", flush=True)


if __name__ == "__main__":
    main()
