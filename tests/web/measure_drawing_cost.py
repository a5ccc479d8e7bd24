"""Measures what drawing the page costs: advert's show loop for 10 s in headless Chromium and in
Firefox on Xvfb, drawn with WebGL and on the 2D canvas (?drawing=), the processor time of the
browser's every process over those seconds as a share of one core, and the share of display
refreshes that showed a new emulated frame. Prints one Markdown table row per browser, size and
drawing.

Usage: measure_drawing_cost.py --build-dir BUILD [--seconds 10] [--browser chromium|firefox]...
       [WIDTHxHEIGHT ...]"""

import argparse
import os
import time

from harness import cdp, firefox, web as w

BROWSERS = {"chromium": lambda width, height: cdp.Browser(width, height),
            "firefox": lambda width, height: firefox.Browser(width, height)}
TICKS = os.sysconf("SC_CLK_TCK")


def process_tree_ticks(root):
    """User and system clock ticks of root and all its descendants, as /proc has them now."""
    parents, ticks = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(name)] = int(fields[1])
        ticks[int(name)] = int(fields[11]) + int(fields[12])
    tree, grown = {root}, True
    while grown:
        grown = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grown = True
    return sum(ticks.get(pid, 0) for pid in tree)


def measure(browser, site, drawing, seconds):
    w.open_page(browser, site, f"index.html?time=12:34:56.78&drawing={drawing}")
    page = w.wait_status(browser, lambda s: s["frame"] >= 200 and s["barHidden"], "the show loop")
    root = browser.process.pid
    before, started = process_tree_ticks(root), time.monotonic()
    pacing = browser.evaluate(f"VgaPage.measurePacing({seconds})", timeout=seconds + 30)
    cpu = (process_tree_ticks(root) - before) / TICKS / (time.monotonic() - started)
    return page, pacing, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--browser", action="append", choices=sorted(BROWSERS))
    parser.add_argument("sizes", nargs="*", default=["1280x720"])
    args = parser.parse_args()
    print("| browser | viewport | drawing (renderer) | CPU, share of a core | refreshes that showed a new frame |")
    print("|---|---|---|---|---|")
    with w.Site(os.path.abspath(args.build_dir)) as site:
        for name in args.browser or ["chromium", "firefox"]:
            for size in args.sizes:
                width, height = (int(v) for v in size.split("x"))
                with BROWSERS[name](width, height) as browser:
                    for drawing in ("webgl", "2d"):
                        page, pacing, cpu = measure(browser, site, drawing, args.seconds)
                        shown = 100 * pacing["newFrames"] / max(1, pacing["refreshes"])
                        print(f"| {name} | {width} x {height} | {page['drawing']} ({page['renderer'] or '-'}) | "
                              f"{100 * cpu:.0f} % | {shown:.1f} % |", flush=True)


if __name__ == "__main__":
    main()
