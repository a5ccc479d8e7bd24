"""Measures the web page's pacing in headless Chromium: advert's show loop for 10 s at a
1920 x 1440 viewport (and any other sizes given), the emulated retraces per second from the
page's clock, the waits that missed their retrace, and the share of display refreshes that
showed a new emulated frame. Prints one Markdown table row per size. The page draws with WebGL
(?drawing=webgl: headless Chromium's WebGL is SwiftShader, for which the page itself would
choose the 2D canvas), or as --drawing says.

Usage: measure_pacing.py --build-dir BUILD [--seconds 10] [--drawing webgl|2d] [WIDTHxHEIGHT ...]"""

import argparse
import base64
import os

from harness import cdp, web as w

VGA_HZ = 25_175_000 / 359_200


# The browser's own cost of showing a WebGL canvas: a page that only clears it at each refresh.
BASELINE = """<!doctype html><body style="margin:0"><canvas id=c style="display:block;width:100vw;height:100vh">
</canvas><script>
const c = document.getElementById('c'); c.width = innerWidth; c.height = innerHeight;
const gl = c.getContext('webgl', {alpha: false, antialias: false});
let last = null, n = 0; const deltas = [];
function f(t) { requestAnimationFrame(f); if (last !== null) deltas.push(t - last); last = t;
  gl.clearColor(++n % 2, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
requestAnimationFrame(f);
window.measure = s => new Promise(r => { deltas.length = 0; const t0 = performance.now();
  setTimeout(() => { const d = deltas.slice().sort((a, b) => a - b); const iv = d[Math.floor(d.length / 20)];
    r({callbacks: d.length, refreshes: Math.round((performance.now() - t0) / iv), longest: d[d.length - 1]}); },
  s * 1000); });
</script>"""


def baseline(width, height, seconds):
    with cdp.Browser(width, height) as browser:
        browser.navigate("data:text/html;base64," + base64.b64encode(BASELINE.encode()).decode())
        return browser.evaluate(f"measure({seconds})", timeout=seconds + 30)


def measure(build_dir, width, height, seconds, drawing):
    with w.Site(build_dir) as site, cdp.Browser(width, height) as browser:
        w.open_page(browser, site, f"index.html?time=12:34:56.78&drawing={drawing}")
        w.wait_status(browser, lambda s: s["frame"] >= 200 and s["barHidden"], "the show loop")
        return browser.evaluate(f"VgaPage.measurePacing({seconds})", timeout=seconds + 30)


def stall(build_dir, stall_ms=500):
    """The page's main thread held for stall_ms, as a tab in the background holds its timers back:
    the retraces it skipped, and the retraces between the waits that followed it."""
    with w.Site(build_dir) as site, cdp.Browser(960, 720) as browser:
        w.open_page(browser, site, "index.html?time=12:34:56.78")
        w.wait_status(browser, lambda s: s["frame"] >= 200, "the show loop")
        return browser.evaluate(f"""new Promise(resolve => {{
            const before = Module._web_retrace();
            const until = performance.now() + {stall_ms}; while (performance.now() < until) {{}}
            const seen = [before];
            const poll = () => {{
              const r = Module._web_retrace();
              if (r !== seen[seen.length - 1]) seen.push(r);
              if (seen.length < 9) setTimeout(poll, 1); else resolve(seen);
            }};
            poll();
        }})""", timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--refresh-hz", type=float, default=60, help="the display's refresh rate (headless: 60)")
    parser.add_argument("--drawing", choices=["webgl", "2d"], default="webgl")
    parser.add_argument("sizes", nargs="*", default=["1920x1440"])
    args = parser.parse_args()
    print("| viewport | retraces/s | off 70.086 Hz | waits / missed | refreshes | showed a new frame | longest gap "
          "| bare WebGL canvas: refreshes drawn |")
    print("|---|---|---|---|---|---|---|---|")
    for size in args.sizes:
        width, height = (int(v) for v in size.split("x"))
        r = measure(os.path.abspath(args.build_dir), width, height, args.seconds, args.drawing)
        refreshes = round(r["seconds"] * args.refresh_hz)
        share = 100 * r["newFrames"] / refreshes
        b = baseline(width, height, args.seconds)
        bare_refreshes = round(args.seconds * args.refresh_hz)
        bare = f"{b['callbacks']} of {bare_refreshes} ({100 * b['callbacks'] / bare_refreshes:.1f} %)"
        print(f"| {width} x {height} | {r['retracesPerSecond']:.3f} | "
              f"{100 * (r['retracesPerSecond'] / VGA_HZ - 1):+.3f} % | {r['waits']} / {r['lateWaits']} | "
              f"{refreshes} at {args.refresh_hz:g} Hz | {r['newFrames']} ({share:.1f} %) | "
              f"{r['longestGap']:.1f} ms | {bare} |")
    retraces = stall(os.path.abspath(args.build_dir))
    steps = [b - a for a, b in zip(retraces, retraces[1:])]
    print(f"\nAfter a 500 ms stall of the page: retraces between the waits {steps} "
          "(the wait under way ends on the last retrace, then one a wait: no catch-up burst)")


if __name__ == "__main__":
    main()
