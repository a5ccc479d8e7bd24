#!/usr/bin/env bash
# Makes the pictures in docs/ with advert-capture (`make docs-pictures`); the argument names the
# build folder (default build). The runs are deterministic: the same command gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
capture="${1:-build}/tools/capture/advert-capture"
time=12:34:56.78

"$capture" --program tiletest --time "$time" --still show:docs/tiletest.png --scale 4:3
"$capture" --program advert --time "$time" \
  --still show:docs/show-loop.png --scale 4:3 \
  --gif-preset cycle --gif-step 4 --gif-scale 4:3 --gif docs/show-loop-cycle.gif \
  --closing-png docs/closing-screen.png --closing-text docs/closing-screen.txt
# The closing screen on a console that was light gray behind the cursor: the background stays.
"$capture" --program advert --time "$time" --console-attribute 70 \
  --closing-png docs/closing-screen-light.png
# The desktop icons, as the build made them from the same landscape (packaging/CMakeLists.txt).
for size in 256 48 16; do
  cp "${1:-build}/packaging/icons/org.corvisham.Advert-$size.png" "docs/icon-$size.png"
done
ls -l docs/tiletest.png docs/show-loop.png docs/show-loop-cycle.gif docs/closing-screen.png docs/closing-screen-light.png docs/closing-screen.txt docs/icon-*.png
