"""Measures advert's terminal video in its show loop (docs/performance.md): through a
pseudo-terminal read at once, and through one whose output goes through `pv -L RATE` (a slow
link) before it reaches the terminal, which answers from the far end. Reports the bytes a
second, the palette updates shown a second, how many palette turns each update moves on, how
far what arrives lags behind what the program wrote, and the program's CPU; with --xterm also
the program's and xterm's CPU with xterm under Xvfb at 320 x 120 cells.

    PYTHONPATH=tests python3 bench/terminal/terminal_link.py --build-dir build [--rate 64k] [--seconds 10] [--xterm]
"""

import argparse
import os
import queue
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import harness as h
from harness import terminal as t
from harness import web as w

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def show_loop_positions(build_dir, work):
    """Each show-loop palette (8-bit, as the model holds it) -> its turn within the cycle."""
    log = os.path.join(work, "log.txt")
    w.capture(build_dir, "--time", t.PINNED_TIME, "--esc-frame", "1500", "--palette-log", log)
    frames = h.palette_log(log)
    show = h.show_loop_frames(log)
    positions = {}
    for frame in show:
        positions.setdefault(tuple(h.widened(frames[frame])), (frame - show[0]) // 2 % 254)
    return positions


class Link(h.TerminalProgram):
    """advert in a pty; what it writes goes, timestamped, through `pv -L rate` (or straight)
    into a Model, whose answers go back to the program at once."""

    def __init__(self, path, env, rate):
        self.model = t.Model(320, 120)
        self.rate = rate
        self.sent = queue.Queue()
        self.arrivals = []      # (time, palette) at each frame's end as it reaches the terminal
        self.departures = []    # time each frame's end was read from the program
        super().__init__(path, env, size=(320, 120))

    def _read(self):
        if self.rate:
            self.pv = subprocess.Popen(["pv", "-q", "-L", self.rate], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, bufsize=0)
            threading.Thread(target=self._feed_pv, daemon=True).start()
            threading.Thread(target=self._far_end, args=(self.pv.stdout,), daemon=True).start()
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            now = time.monotonic()
            self.departures.extend([now] * chunk.count(b"\x1b[5n"))
            with self.lock:
                self.output += chunk
            if self.rate:
                self.sent.put(chunk)
            else:
                self._arrive(chunk)
        self.sent.put(None)

    def _feed_pv(self):
        while (chunk := self.sent.get()) is not None:
            self.pv.stdin.write(chunk)
        self.pv.stdin.close()

    def _far_end(self, stream):
        while chunk := stream.read(4096):
            self._arrive(chunk)

    def _arrive(self, chunk):
        frames = len([e for e in self.model.events if e[0] == "frame"])
        answers = self.model.feed(chunk)
        now = time.monotonic()
        for _ in range(len([e for e in self.model.events if e[0] == "frame"]) - frames):
            self.arrivals.append((now, tuple(self.model.palette.get(i) for i in range(256))))
        try:
            os.write(self.master, answers)
        except OSError:
            pass


def measure(build_dir, positions, rate, seconds):
    advert = os.path.join(build_dir, "pinned", "advert")
    with Link(advert, t.pty_env(), rate) as link:
        h.wait_until(lambda: link.arrivals and link.arrivals[-1][1] in positions, timeout=120,
                     what="the show loop")
        start, cpu0 = time.monotonic(), cpu_seconds(link.pid)
        first_arrival, written0 = len(link.arrivals), link.model.written
        time.sleep(seconds)
        elapsed, cpu = time.monotonic() - start, cpu_seconds(link.pid) - cpu0
        arrivals = link.arrivals[first_arrival:]
        written = link.model.written - written0
        link.type(b"\x1b")
        link.process.wait(60)
    steps = []
    for (_, before), (_, after) in zip(arrivals, arrivals[1:]):
        if before in positions and after in positions:
            steps.append((positions[after] - positions[before]) % 254)
    lags = [arrive - depart for (arrive, _), depart in
            zip(link.arrivals[first_arrival:], link.departures[first_arrival:])]
    return {
        "bytes a second": f"{written / elapsed / 1000:.0f} KB/s",
        "updates shown a second": f"{len(arrivals) / elapsed:.1f}",
        "palette turns an update": f"median {statistics.median(steps):.0f}, max {max(steps)}" if steps else "-",
        "lag of a frame's end": (f"median {statistics.median(lags) * 1000:.0f} ms, max {max(lags) * 1000:.0f} ms"
                                 if lags else "-"),
        "advert's CPU": f"{cpu / elapsed * 100:.1f} % of a core",
    }


def measure_xterm(build_dir, seconds):
    with tempfile.TemporaryDirectory() as work, h.Xvfb(1700, 1000) as xvfb:
        indices, palettes = t.capture(build_dir, work, "advert")
        with t.Xterm(xvfb, os.path.join(build_dir, "pinned", "advert"), 320, 120, work) as xterm:
            h.eventually(lambda: t.check_cells(xterm.still_screenshot(), indices, palettes, "advert"),
                         interval=0.2)
            program = xterm.program_pid()
            before = cpu_seconds(program), cpu_seconds(xterm.process.pid)
            start = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - start
            after = cpu_seconds(program), cpu_seconds(xterm.process.pid)
            xterm.press("Escape")
            xterm.ended()
    return {"advert's CPU": f"{(after[0] - before[0]) / elapsed * 100:.1f} % of a core",
            "xterm's CPU": f"{(after[1] - before[1]) / elapsed * 100:.1f} % of a core"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--rate", default="64k", help="pv's rate limit for the slow link (default 64k)")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--xterm", action="store_true", help="also measure in xterm under Xvfb")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    with tempfile.TemporaryDirectory() as work:
        positions = show_loop_positions(build_dir, work)
    for name, rate in (("pseudo-terminal, read at once", None), (f"through pv -L {args.rate}", args.rate)):
        print(name)
        for key, value in measure(build_dir, positions, rate, args.seconds).items():
            print(f"  {key}: {value}")
    if args.xterm:
        print("xterm under Xvfb, 320 x 120 cells of 5 x 8")
        for key, value in measure_xterm(build_dir, args.seconds).items():
            print(f"  {key}: {value}")


if __name__ == "__main__":
    try:
        main()
    except h.TestFailure as failure:
        print(f"terminal_link: {failure}", file=sys.stderr)
        sys.exit(1)
