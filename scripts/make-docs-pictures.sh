#!/usr/bin/env bash
# Makes the pictures in docs/ (`make docs-pictures`), each by the tool or test harness of the
# target it shows:
#   headless  advert-capture's stills, animated WebP and closing screens, and the build's icons: fixed
#             headless runs, so the same command gives the same bytes
#   window    the window letterboxed and in fullscreen, under Xvfb with a window manager, and
#             its show loop sharp and in the crt look
#   dos       DOSBox's own screenshots of ADVERT.COM, built here with the time of day pinned
#   web       the page in headless Chromium, also sharp and in the crt look
#   terminal  the terminal video in xterm under Xvfb, the build's pinned programs
#   windows   advert.exe in its window under Wine (Xvfb), the Windows build's pinned program
#   saver     the screensaver run by the xscreensaver daemon under Xvfb, the build's pinned one
# The window, DOSBox, web, terminal, Windows and screensaver pictures are screenshots of live
# runs: the palette keeps turning (and the window's landscape follows the clock), so each run
# gives other bytes.
#
#   scripts/make-docs-pictures.sh [BUILD [GROUP...]]   BUILD defaults to build; GROUP to all seven
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(headless window dos web terminal windows saver)
time=12:34:56.78
made=()
export PYTHONPATH="$PWD/tests" PYTHONDONTWRITEBYTECODE=1

headless() {
  local capture="$build/tools/capture/advert-capture"
  "$capture" --program tiletest --time "$time" --still show:docs/tiletest.png --scale 4:3
  "$capture" --program advert --time "$time" \
    --still show:docs/show-loop.png --scale 4:3 \
    --webp-preset cycle --webp-step 4 --webp docs/show-loop-cycle.webp \
    --closing-png docs/closing-screen.png --closing-text docs/closing-screen.txt
  # The closing screen on a console that was light gray behind the cursor: the background stays.
  "$capture" --program advert --time "$time" --console-attribute 70 \
    --closing-png docs/closing-screen-light.png
  # The desktop icons, as the build made them from the same landscape (packaging/CMakeLists.txt).
  for size in 256 48 16; do
    cp "$build/packaging/icons/org.corvisham.Advert-$size.png" "docs/icon-$size.png"
  done
  made+=(docs/tiletest.png docs/show-loop.png docs/show-loop-cycle.webp docs/closing-screen.png
         docs/closing-screen-light.png docs/closing-screen.txt docs/icon-256.png docs/icon-48.png
         docs/icon-16.png)
}

window() {
  "${PYTHON:-python3}" tests/e2e/window_screenshots.py --build-dir "$build" --out-dir docs
  "${PYTHON:-python3}" tests/e2e/look_screenshots.py --build-dir "$build" --out-dir docs
  made+=(docs/window-letterbox.png docs/window-fullscreen.png docs/look-window.png docs/look-window-crop.png)
}

dos() {
  # A build of its own, so that the user's build/dos keeps its clock-seeded programs.
  local dos_build="$build/dos-docs-pictures"
  make --no-print-directory -f src/platform/dos/dos.mk DOS_BUILD="$dos_build" DOS_TIME="$time" \
    all test-helpers
  "${PYTHON:-python3}" tests/dos/dosbox_screenshots.py --dos-dir "$dos_build" --out-dir docs
  made+=(docs/dos-show-loop.png docs/dos-closing-screen.png)
}

saver() {
  "${PYTHON:-python3}" tests/e2e/saver_screenshots.py --build-dir "$build" --out-dir docs
  made+=(docs/screensaver.png)
}

web() {
  "${PYTHON:-python3}" tests/web/page_screenshot.py --build-dir "$build" --output docs/web-page.png
  "${PYTHON:-python3}" tests/web/page_screenshot.py --build-dir "$build" --keyboard --output docs/web-page-keyboard.png
  "${PYTHON:-python3}" tests/web/look_page_screenshots.py --build-dir "$build" --out-dir docs
  made+=(docs/web-page.png docs/web-page-keyboard.png docs/look-page.png docs/look-page-crop.png)
}

terminal() {
  "${PYTHON:-python3}" tests/e2e/terminal_screenshots.py --build-dir "$build" --out-dir docs
  made+=(docs/terminal-xterm.png docs/terminal-small.png)
}

windows() {
  "${PYTHON:-python3}" tests/wine/wine_screenshot.py --build-dir "$build" --out-dir docs
  made+=(docs/windows-wine.png)
}

for group in "${groups[@]}"; do
  case "$group" in
    headless|window|dos|web|terminal|windows|saver) "$group" ;;
    *) echo "make-docs-pictures: unknown group '$group' (expected headless, window, dos, web, terminal, windows or saver)" >&2
       exit 2 ;;
  esac
done
ls -l "${made[@]}"
