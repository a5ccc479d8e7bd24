"""advert-saver with --minutes 1 over more than a minute: after a minute of turning, the
picture fades out to black around the logo and the next round builds its landscape from the time of day (the
pinned one here, so it is advert's show loop at that time again, exact) and turns it; the
saver's memory and descriptors are what they were in the first round."""

import signal
import tempfile

import harness as h
from harness import xscreensaver as s

GROWTH_KIB = 512  # what the resident size may grow by between two rounds


def between_rounds(canvas, indices):
    """Whether all but the logo (register 1) is black, as from the end of a fade-out, when
    the logo alone dims, until the next round's logo has faded in: two seconds and more."""
    return all(canvas[y][x] == (0, 0, 0) for y in range(200) for x in range(320) if indices[y * 320 + x] != 1)


def test(build_dir):
    with tempfile.TemporaryDirectory() as work:
        indices, palettes = s.reference(build_dir, work)
    with h.Xvfb() as xvfb, s.Saver(s.pinned_saver(build_dir), ["--root", "--minutes", "1"], xvfb.env()) as saver:
        grab = lambda: h.canvas_pixels(h.screenshot(xvfb))
        first = s.wait_for_picture(grab, indices, palettes, "the first round's picture")
        s.wait_for_turn(grab, indices, palettes, first, "the first round's palette to turn")
        memory, files = s.resident_kib(saver.pid), s.descriptors(saver.pid)
        # A minute of turning and a fade-out of under 3 s; the test waits for what it sees.
        h.wait_until(lambda: between_rounds(grab(), indices), timeout=150, interval=0.1,
                     what="the fade-out after a minute")
        saver.check_alive()
        second = s.wait_for_picture(grab, indices, palettes, "the next round's picture")
        s.wait_for_turn(grab, indices, palettes, second, "the next round's palette to turn")
        saver.check_alive()
        grown = s.resident_kib(saver.pid) - memory
        h.check(grown <= GROWTH_KIB, f"the saver's resident memory grew by {grown} KiB in a round")
        h.check(s.descriptors(saver.pid) == files, f"the saver holds {s.descriptors(saver.pid)} descriptors, "
                                                   f"{files} in the first round")
        code, _ = saver.signal_and_time(signal.SIGTERM)
        h.check(code == 0 and saver.err == b"", f"exit code {code} after SIGTERM: {saver.err!r}")


if __name__ == "__main__":
    h.run_cases([("two rounds of a minute", test)])
