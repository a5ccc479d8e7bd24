"""advert-saver in a real X server, drawing where a screensaver draws: a window of another
client (as the daemon's and its preview's are), on every depth the window draws on (with and
without MIT-SHM), following the window from 640 x 480 to 1280 x 960 and its exposures; the
root window, cleared again after SIGTERM; the crt look's lines. The picture is exactly advert's
show loop at the pinned time of day (advert-capture's headless run through one of its
palettes) and turns. Every way out ends it at once with its code and nothing written; bad
options and a window that does not exist are one line, exit 2 and 1."""

import os
import signal
import tempfile
import time

import harness as h
from harness import xscreensaver as s

# Well inside the second a way out is allowed on a loaded machine (it takes a few ms).
END_WITHIN = 1.0


def grab_window(xvfb, window, rect=None):
    return lambda: h.canvas_pixels(h.screenshot(xvfb, window), rect)


def check_quiet(saver, what):
    h.check(saver.out == b"" and saver.err == b"", f"{what}: the saver wrote {saver.out!r} {saver.err!r}")


# Each depth, and the server's extensions left out: the picture through XPutImage where there
# is no MIT-SHM.
DEPTHS = [(8, ()), (15, ()), (16, ()), (24, ()), (30, ()), (16, ("MIT-SHM",)), (24, ("MIT-SHM",))]


def depths(build_dir, reference):
    """On each depth, into a window of another client: the picture exact as the depth keeps
    it, and turning."""
    indices, palettes = reference
    for depth, without in DEPTHS:
        where = f"at {depth} bits" + "".join(f" without {name}" for name in without)
        with h.Xvfb(depth=depth, without=without) as xvfb, s.WindowHolder(build_dir, xvfb, 640, 480) as holder, \
                s.Saver(s.pinned_saver(build_dir), ["--window-id", hex(holder.id)], xvfb.env()) as saver:
            grab = grab_window(xvfb, holder.id)
            bits = s.CHANNEL_BITS[depth]
            first = s.wait_for_picture(grab, indices, palettes, f"the picture {where}", bits)
            s.wait_for_turn(grab, indices, palettes, first, f"the palette to turn {where}", bits)
            saver.check_alive()
            code, _ = saver.signal_and_time(signal.SIGTERM)
            h.check(code == 0, f"exit code {code} after SIGTERM {where}")
            check_quiet(saver, where)


def shared_memory_refused(build_dir, reference):
    """An X server of another user refuses the saver's shared memory (BadAccess): the picture
    comes through XPutImage all the same. Needs root, to run the server as nobody."""
    other = s.as_nobody()
    if not other:
        print("the shared memory's refusal needs root to run the X server as another user: not tried")
        return
    indices, palettes = reference
    with h.Xvfb(run_as=other[0]) as xvfb, \
            s.Saver(s.pinned_saver(build_dir), ["--root"], xvfb.env()) as saver:
        s.wait_for_picture(grab_window(xvfb, None), indices, palettes, "the picture from a refused client")
        saver.check_alive()
        code, _ = saver.signal_and_time(signal.SIGTERM)
        h.check(code == 0, f"exit code {code} after SIGTERM")
        check_quiet(saver, "with its shared memory refused")


def resize(build_dir, reference):
    """The window resized by its owner from 640 x 480 to 1280 x 960: the picture follows. The
    command line is the one xscreensaver-settings gives the preview: the settings' --root, and
    the preview's window after it, which wins."""
    indices, palettes = reference
    with h.Xvfb() as xvfb, s.WindowHolder(build_dir, xvfb, 640, 480) as holder, \
            s.Saver(s.pinned_saver(build_dir), ["--root", "-window-id", str(holder.id)], xvfb.env()) as saver:
        s.wait_for_picture(grab_window(xvfb, holder.id), indices, palettes, "the picture at 640 x 480")
        holder.tell("resize 1280 960")
        h.wait_until(lambda: h.window_geometry(xvfb, holder.id)[2:] == (1280, 960), what="the resize")
        s.wait_for_picture(grab_window(xvfb, holder.id), indices, palettes, "the picture at 1280 x 960")
        saver.check_alive()


def exposed(build_dir, reference):
    """A white window laid over the saver's window and taken away again: the bars beside the
    picture (which a turn does not redraw) are black again once the window is exposed."""
    indices, palettes = reference
    with h.Xvfb() as xvfb, s.WindowHolder(build_dir, xvfb, 1000, 600) as holder, \
            s.Saver(s.pinned_saver(build_dir), ["--window-id", str(holder.id)], xvfb.env()) as saver:
        picture = (100, 0, 800, 600)  # bars of 100 pixels left and right
        s.wait_for_picture(grab_window(xvfb, holder.id, picture), indices, palettes, "the picture")
        def bars():  # as the screen shows them (the window is at its top-left corner)
            shot = h.screenshot(xvfb)
            return {shot.at(x, y) for y in range(0, 600, 7) for x in list(range(0, 100, 3)) + list(range(900, 1000, 3))}
        h.check(bars() == {(0, 0, 0)}, f"the bars are {bars()} before the window is covered")
        with s.WindowHolder(build_dir, xvfb, 1000, 600, white=True):
            h.wait_until(lambda: (255, 255, 255) in bars(), what="the white window over the bars")
        h.wait_until(lambda: bars() == {(0, 0, 0)}, what="the bars black again after the exposure")
        saver.check_alive()


def root(build_dir, reference):
    """--root draws on the root window; SIGTERM ends it with 0 and leaves the root as it was."""
    indices, palettes = reference
    with h.Xvfb() as xvfb:
        before = h.screenshot(xvfb).rows
        with s.Saver(s.pinned_saver(build_dir), ["--root"], xvfb.env()) as saver:
            s.wait_for_picture(grab_window(xvfb, None), indices, palettes, "the picture on the root window")
            code, took = saver.signal_and_time(signal.SIGTERM)
            h.check(code == 0, f"exit code {code} after SIGTERM on the root window")
            h.check(took < END_WITHIN, f"SIGTERM took {took:.2f} s to end the saver")
            check_quiet(saver, "on the root window")
        h.check(h.screenshot(xvfb).rows == before, "the picture stayed on the root window")


# Each way out: what ends the saver, the exit code, and a text its one line holds (None: no
# output at all).
WAYS_OUT = [
    ("SIGTERM", lambda xvfb, holder, saver: os.kill(saver.pid, signal.SIGTERM), 0, None),
    ("SIGINT", lambda xvfb, holder, saver: os.kill(saver.pid, signal.SIGINT), 130, None),
    ("SIGHUP", lambda xvfb, holder, saver: os.kill(saver.pid, signal.SIGHUP), 129, None),
    ("the window destroyed", lambda xvfb, holder, saver: holder.tell("destroy"), 0, None),
    ("the display gone", lambda xvfb, holder, saver: xvfb.process.kill(), 1, "lost the connection to display"),
]


def ways_out(build_dir, reference):
    indices, palettes = reference
    for name, end, expected_code, says in WAYS_OUT:
        with h.Xvfb() as xvfb, s.WindowHolder(build_dir, xvfb, 640, 480) as holder, \
                s.Saver(s.pinned_saver(build_dir), ["--window-id", str(holder.id)], xvfb.env()) as saver:
            s.wait_for_picture(grab_window(xvfb, holder.id), indices, palettes, f"the picture before {name}")
            start = time.monotonic()
            end(xvfb, holder, saver)
            code = saver.wait()
            took = time.monotonic() - start
            h.check(code == expected_code, f"{name}: exit code {code}, not {expected_code}: {saver.err!r}")
            h.check(took < END_WITHIN, f"{name}: the saver took {took:.2f} s to end")
            h.check(saver.out == b"", f"{name}: the saver wrote {saver.out!r} on its output")
            lines = saver.err.decode(errors="replace").splitlines()
            if says is None:
                h.check(not lines, f"{name}: the saver wrote {saver.err!r}")
            else:
                h.check(len(lines) == 1 and says in lines[0], f"{name}: the saver wrote {saver.err!r}")


# Refused command lines: the arguments, the exit code, a text the one line on the error output
# holds.
REFUSALS = [
    ("an unknown option", ["--bogus"], 2, "unknown option '--bogus'"),
    ("an argument", ["root"], 2, "unexpected argument 'root'"),
    ("no minutes", ["--minutes"], 2, "needs a value"),
    ("0 minutes", ["--minutes", "0"], 2, "from 1 to 1440, not '0'"),
    ("1441 minutes", ["-minutes=1441"], 2, "not '1441'"),
    ("minutes not a number", ["--minutes", "5m"], 2, "not '5m'"),
    ("a window id not a number", ["--window-id", "0xZZ"], 2, "not '0xZZ'"),
    ("a value for --root", ["--root=yes"], 2, "takes no value"),
    ("a look that is none", ["--look", "soft"], 2, "takes sharp or crt, not 'soft'"),
    ("a window that does not exist", ["--window-id", "0x7ffffff"], 1, "no window 0x7ffffff on display"),
]


def refusals(build_dir, reference):
    with h.Xvfb() as xvfb:
        for name, args, expected_code, says in REFUSALS:
            saver = s.Saver(os.path.join(build_dir, "advert-saver"), args, xvfb.env())
            code = saver.wait()
            lines = saver.err.decode(errors="replace").splitlines()
            h.check(code == expected_code, f"{name}: exit code {code}, not {expected_code}")
            h.check(saver.out == b"", f"{name}: the saver wrote {saver.out!r} on its output")
            h.check(len(lines) == 1 and lines[0].startswith("advert-saver: ") and says in lines[0],
                    f"{name}: the saver said {saver.err!r}")
        for option, starts in (("--help", b"Usage: advert-saver"), ("-help", b"Usage: advert-saver"),
                               ("-h", b"Usage: advert-saver"), ("--version", b"advert-saver (corvisham-advert) ")):
            saver = s.Saver(os.path.join(build_dir, "advert-saver"), [option], xvfb.env())
            code = saver.wait()
            h.check(code == 0 and saver.out.startswith(starts) and saver.err == b"",
                    f"{option}: exit code {code}, wrote {saver.out[:80]!r} {saver.err!r}")


def line_phases(image, rect):
    """The picture's mean light on each of its rows by their place in threes (y mod 3)."""
    x0, y0, width, height = rect
    sums = [0, 0, 0]
    for y in range(y0, y0 + height):
        row = image.rows[y]
        sums[y % 3] += sum(row[3 * x0:3 * (x0 + width)])
    return sums


def looks(build_dir, reference):
    """--look crt on a 1600 x 1200 screen: the 400 lines of a VGA monitor, three device rows
    each, one of every three a dark gap between two beams; sharp shows no such lines."""
    rect = (0, 0, 1600, 1200)
    for look, lined in (("sharp", False), ("crt", True)):
        with h.Xvfb(1600, 1200) as xvfb, \
                s.Saver(s.pinned_saver(build_dir), ["--root", "--look", look], xvfb.env()) as saver:
            def shown():
                phases = line_phases(h.screenshot(xvfb), rect)
                return phases if max(phases) > 0 and (not lined or min(phases) < 0.8 * max(phases)) else None
            phases = h.wait_until(shown, what=f"the picture in the {look} look")
            if not lined:  # once lit, each of the three phases holds a third of the light
                h.eventually(lambda: h.check(min(line_phases(h.screenshot(xvfb), rect)) >
                                             0.9 * max(line_phases(h.screenshot(xvfb), rect)),
                                             f"the sharp look shows lines: {phases}"))
            saver.check_alive()


def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        return s.reference(build_dir, work)


CASES = [("bad options", refusals), ("every depth", depths), ("shared memory refused", shared_memory_refused),
         ("a resized window", resize), ("an exposed window", exposed),
         ("the root window", root), ("every way out", ways_out), ("the crt look", looks)]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
