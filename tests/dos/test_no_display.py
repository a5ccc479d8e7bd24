"""The DOS programs in DOSBox with no X server at all (SDL's dummy video driver), their key
put into the BIOS keyboard buffer before they start: ADVERT.COM reads the Esc in its show
loop and ends with 0 on the headless closing screen, also in the colours of a cell under the
cursor that blinks yellow on blue (blue background kept, blink dropped); TILETEST.COM takes
the key and ends with 0 in text mode; all give back the vectors they took."""

import os
import tempfile

import harness as h
from harness import dosbox as d


def test(build_dir):
    dos_dir = os.path.join(build_dir, "dos-pinned")
    with tempfile.TemporaryDirectory() as work:
        for program, key, attribute in (("advert", d.ESC, "07"), ("advert", d.ESC, "9E"),
                                        ("tiletest", d.ENTER, "07")):
            what = f"{program} from a cell in {attribute}"
            code, screen = d.headless_screen(build_dir, work, program, key, attribute)
            h.check(code == 0, f"the headless {what} ended with {code}")
            with d.DosRun(dos_dir, program, d.dummy_env(), keys=[key],
                          before=[f"PAINT {attribute}"]) as run:
                code, after, before = run.wait(timeout=120)
                h.check(code == 0, f"{what}: exit code {code} with {key} typed ahead, not 0")
                d.compare_screens(after, screen, f"{what}: the last screen")
                d.check_vectors_restored(before, after, what)


if __name__ == "__main__":
    h.run_test(test)
