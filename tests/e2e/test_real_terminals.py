"""The terminal video in real terminals of Debian 12 under Xvfb, each run by --case NAME as a
test of its own: advert at the pinned time in a terminal of 320 x 120 cells, its window's
screenshots compared with the headless reference (advert-capture's canvas and show-loop
palettes): the colours are those of the canvas through one of the show loop's palettes (on
the palette path, or the direct one: exact, or the nearest of the 256-colour cube), and the
palette turns; Esc ends it with 0 and the picture gone, ^C with 255; each time the terminal's
modes (stty -a), palette and cursor (queried before and after) are as before."""

import collections
import os
import tempfile

import harness as h
from harness import terminal as t
from harness import terminals as ts

COLUMNS, ROWS = 320, 120
GOOD_MATCH = 0.9


def best_match(terminal, refs):
    """(score, palette number, form) of the show loop's palette and colour form that the
    terminal's window shows the canvas in best."""
    counts = ts.colour_counts(terminal.screenshot())
    best = (0.0, None, None)
    for number, palette in enumerate(refs["palettes"]):
        for form, mapping in (("exact", None), ("cube", ts.in_cube)):
            overlap, coverage = ts.picture_match(counts, refs["index_counts"], palette, mapping)
            score = overlap if coverage >= 0.5 else 0.0
            if score > best[0]:
                best = (score, number, form)
    return best


def check_terminal(build_dir, refs, name):
    advert = os.path.join(build_dir, "pinned", "advert")
    with tempfile.TemporaryDirectory() as work, h.Xvfb(2600, 1400) as xvfb:
        for way_out, keys, code in (("Esc", ("Escape",), 0), ("^C", ("ctrl+c",), 255)):
            with ts.RealTerminal(xvfb, name, advert, COLUMNS, ROWS, work) as terminal:
                def drawn():
                    score, number, form = best_match(terminal, refs)
                    h.check(score >= GOOD_MATCH, f"{name}: the picture's colours match the reference "
                                                 f"at best {score:.2f}")
                    return number, form
                first, form = h.eventually(drawn, interval=0.5)
                print(f"{name}: the picture in the show loop's colours ({form})")
                h.eventually(lambda: h.check(drawn()[0] != first, f"{name}: the palette does not turn"),
                             interval=0.3)
                terminal.press(*keys)
                got = terminal.ended()
                h.check(got == code, f"{name}: exit code {got} after {way_out}, not {code}")
                # The terminal has read all by now, but may paint a moment later.
                h.eventually(lambda: h.check(best_match(terminal, refs)[0] < GOOD_MATCH,
                                             f"{name}: the picture is left after {way_out}"), timeout=20,
                             interval=0.5)


def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        indices, palettes = t.capture(build_dir, work, "advert")
    # The cells' dots: each canvas pixel as often as a 320 x 120 layout shows it.
    dots = [cell for row in t.expected_cells(indices, COLUMNS, ROWS) for cell in row]
    counts = collections.Counter(index for cell in dots for index in cell)
    return {"index_counts": counts, "palettes": sorted(palettes)}


TERMINALS = ("xterm", "sakura", "kitty", "alacritty", "konsole", "mlterm", "st", "urxvt", "tmux", "screen")
CASES = [(name, lambda b, r, name=name: check_terminal(b, r, name)) for name in TERMINALS]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
