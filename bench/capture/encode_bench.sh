#!/usr/bin/env bash
# Encoding speed and file sizes of advert-capture's videos and WebP (docs/performance.md): one
# whole cycle of the show loop (508 frames, 7.248 s) per codec at 640 x 480 and 1440 x 1080,
# each timed whole with /usr/bin/time. A benchmark, not a test: it asserts nothing.
#   bench/capture/encode_bench.sh [BUILD]   (default build)
set -euo pipefail
capture="$(cd "${1:-build}" && pwd)/tools/capture/advert-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cycle_seconds=7.248  # 508 frames at 125875/1796 a second

printf '| output | size | wall time | seconds per second of video | user + system CPU | file |\n'
printf '|---|---|---|---|---|---|\n'
run() {
  local label=$1 size=$2 file=$3
  shift 3
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$capture" "$@" >/dev/null
  read -r wall user system <"$work/time"
  local bytes
  bytes=$(stat -c %s "$work/$file")
  awk -v l="$label" -v s="$size" -v w="$wall" -v u="$user" -v y="$system" -v b="$bytes" -v c="$cycle_seconds" \
    'BEGIN { printf "| %s | %s | %.1f s | %.2f | %.1f s | %.1f MB |\n", l, s, w, w / c, u + y, b / 1e6 }'
  rm -f "$work/$file"
}
for size in 640x480 1440x1080; do
  run "exact (VP9 lossless), .webm" "$size" c.webm --video-preset cycle --video-scale "$size" --video "$work/c.webm"
  run "share (H.264 CRF 18), .mp4" "$size" c.mp4 --video-preset cycle --video-scale "$size" --video "$work/c.mp4"
  run "archive (FFV1), .mkv" "$size" c.mkv --video-preset cycle --video-scale "$size" --video-codec archive \
    --video "$work/c.mkv"
  run "WebP, lossless, step 1" "$size" c.webp --webp-preset cycle --webp-scale "$size" --webp "$work/c.webp"
done
