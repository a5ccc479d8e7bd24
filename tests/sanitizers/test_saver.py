"""advert-saver of the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) drawing
into a window of another client while the window is resized through sizes of every kind (4:3,
wider, taller, odd, one the picture fills at a whole factor), on a server with MIT-SHM and on
one without, at 24 and 16 bits: its picture exact at each size, no sanitizer report, and
SIGTERM ending it with 0."""

import signal
import tempfile

import harness as h
from harness import xscreensaver as s

# Each size the window takes, and where the picture sits in it (the largest 4:3 rectangle,
# centred), written out: 4:3 at whole factors, wider, and odd sizes whose blended dots leave
# no canvas pixel's centre exact (None: the picture is not compared there), and back.
SIZES = [((640, 480), (0, 0, 640, 480)), ((1000, 600), (100, 0, 800, 600)), ((333, 517), None),
         ((961, 721), None), ((1280, 960), (0, 0, 1280, 960)), ((640, 480), (0, 0, 640, 480))]
SERVERS = [(24, ()), (24, ("MIT-SHM",)), (16, ())]


def test(build_dir):
    with tempfile.TemporaryDirectory() as work:
        indices, palettes = s.reference(build_dir, work)
    for depth, without in SERVERS:
        where = f"at {depth} bits" + "".join(f" without {name}" for name in without)
        with h.Xvfb(depth=depth, without=without) as xvfb, s.WindowHolder(build_dir, xvfb, 640, 480) as holder, \
                s.Saver(s.pinned_saver(build_dir), ["--window-id", str(holder.id)], xvfb.env()) as saver:
            for (width, height), rect in SIZES:
                holder.tell(f"resize {width} {height}")
                h.wait_until(lambda: h.window_geometry(xvfb, holder.id)[2:] == (width, height), what="the resize")
                if rect:
                    grab = lambda: h.canvas_pixels(h.screenshot(xvfb, holder.id), rect)
                    s.wait_for_picture(grab, indices, palettes, f"the picture at {width} x {height} {where}",
                                       s.CHANNEL_BITS[depth])
                else:  # drawing there: the middle row changes as the palette turns
                    middle = lambda: h.screenshot(xvfb, holder.id).rows[height // 2]
                    first = middle()
                    h.wait_until(lambda: middle() != first, what=f"the picture turning at {width} x {height} {where}")
                saver.check_alive()
            code, _ = saver.signal_and_time(signal.SIGTERM)
            report = saver.err.decode(errors="replace")
            h.check("Sanitizer" not in report and "runtime error" not in report,
                    f"{where}: a sanitizer report:\n{report}")
            h.check(code == 0, f"{where}: exit code {code} after SIGTERM: {report}")


if __name__ == "__main__":
    h.run_test(test)
