"""The tests' shared helpers, imported as `import harness as h`: every name of the modules
below, so that h.check, h.Xvfb, h.screenshot and the rest need no module of their own.
  harness.checks           checks, waits, run_test and run_cases (a file's table of cases)
  harness.xserver          Xvfb, a window manager, xdotool and the programs' windows
  harness.pseudo_terminal  a program under a pseudo-terminal, its output kept
  harness.image, .xwd, .png  RGB pictures, X screenshots from XWD, PNG out and in
  harness.palettes         advert-capture's palette logs, the DAC's levels in 8 bits
  harness.picture          where the window puts its picture, the canvas read back
  harness.terminal_output  what a program leaves on its terminal
The package's other modules are imported by name: harness.web (the page in headless Chromium,
over harness.cdp), harness.dosbox (the .COM programs in DOSBox), harness.terminal (the
terminal video seen from the terminal's side) and harness.programs (what advert and tiletest
show). The tests run with this folder's parent on PYTHONPATH (ctest sets it; by hand:
`PYTHONPATH=tests python3 tests/e2e/test_advert.py --build-dir build`). Python standard
library only."""

from harness.checks import (TIMEOUT, TestFailure, build_dir_from_args, check, docs_picture_args,
                            eventually, run_cases, run_test, wait_until)
from harness.image import Image
from harness.palettes import (LEVEL_8BIT, palette_log, ramp_colours, ramp_steps,
                              show_loop_frames, widened)
from harness.picture import PICTURE_RECTS, canvas_pixels, fit_picture
from harness.png import decode_png, write_png
from harness.pseudo_terminal import TerminalProgram
from harness.terminal_output import (ESCAPE, after_last_clear, check_ctrl_break,
                                     check_terminal_restored, coloured_runs)
from harness.xserver import (SCREEN_HEIGHT, SCREEN_WIDTH, WindowManager, Xvfb, _Service,
                             find_window, focus, press, start_program, window_geometry, x_tool)
from harness.xwd import parse_xwd, screenshot

