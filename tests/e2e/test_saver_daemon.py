"""advert-saver run by the real xscreensaver daemon, as an ordinary user (it runs no hack as
root), with a ~/.xscreensaver that names only this hack: `xscreensaver-command -activate`
starts it full screen in the daemon's window, where it shows advert's show loop at the pinned
time of day exactly (advert-capture's headless run through one of its palettes) and turns the
palette; `-deactivate`, or a key typed, ends it within a second of the daemon's passing it on,
with nothing left running."""

import tempfile
import time

import harness as h
from harness import xscreensaver as s

# Seconds from the daemon's passing the end on to the hack until no hack runs. The daemon tells
# its graphics process, xscreensaver-gfx, which sends the hack SIGTERM and exits; the clock
# starts once it has, since the time the daemon itself takes before that (seen up to 2 s) is
# not the hack's.
ENDED_WITHIN = 1.0


def graphics_processes(daemon):
    """The pids of the daemon's live xscreensaver-gfx children."""
    pids = []
    for pid in s.running_processes("xscreensaver-gfx"):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if parent == daemon.process.pid:
            pids.append(pid)
    return pids


def by_command(xvfb, daemon):
    daemon.command("-deactivate")


def by_key(xvfb, daemon):
    h.x_tool(xvfb, "xdotool", "key", "shift")


def run(build_dir, reference, name, end):
    indices, palettes = reference
    with h.Xvfb() as xvfb, s.Daemon(xvfb, s.pinned_saver(build_dir)) as daemon:
        daemon.command("-activate")
        grab = lambda: h.canvas_pixels(h.screenshot(xvfb))
        first = s.wait_for_picture(grab, indices, palettes, "the picture full screen")
        s.wait_for_turn(grab, indices, palettes, first, "the palette to turn")
        h.check(len(daemon.hacks()) == 1, f"{len(daemon.hacks())} hacks run, not 1: {daemon.tail()!r}")
        end(xvfb, daemon)
        h.wait_until(lambda: not graphics_processes(daemon), timeout=10, interval=0.01,
                     what=f"the daemon to pass {name} on to the hack")
        start = time.monotonic()
        h.wait_until(lambda: not daemon.hacks(), timeout=10, interval=0.01, what=f"the hack to end after {name}")
        took = time.monotonic() - start
        h.check(took < ENDED_WITHIN, f"after {name} the hack ran {took:.2f} s on")


def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        return s.reference(build_dir, work)


# How the daemon is told to end the hack.
ENDINGS = [("xscreensaver-command -deactivate", by_command), ("a key typed", by_key)]
CASES = [(name, lambda build_dir, reference, name=name, end=end: run(build_dir, reference, name, end))
         for name, end in ENDINGS]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
