#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ build side by side for the given time, each from its
# checked-in corpus (and, for the font reader, the console fonts of /usr/share/consolefonts,
# unzipped, behind a first byte that takes both the plain and the gzip path), with its
# dictionary tests/fuzz/NAME.dict where there is one.
#   run-fuzzers.sh BUILD_DIR SECONDS
# New inputs that reach new code go to BUILD_DIR/fuzz-corpus/NAME; a broken property or a
# sanitizer report leaves its input in BUILD_DIR/fuzz-findings/ and makes the script fail.
# To keep a finding as a test: copy it into tests/fuzz/corpus/NAME/ once it is fixed.
set -euo pipefail

build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
findings=$build/fuzz-findings
mkdir -p "$findings" "$build/fuzz-logs"

seeds=$build/fuzz-seeds/console_font
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  for font in /usr/share/consolefonts/*.psf*; do
    [ -f "$font" ] || continue
    name=$(basename "$font")
    { printf '\003'; gzip -dcf "$font"; } > "$seeds/$name" 2>/dev/null || rm -f "$seeds/$name"
  done
fi

pids=()
names=()
for target in "$build"/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  extra=()
  [ "$name" = console_font ] && extra=("$seeds")
  dictionary=()
  [ -f "$source_dir/$name.dict" ] && dictionary=(-dict="$source_dir/$name.dict")
  # Each target's own limits: inputs up to 64 KB for the fonts, 4 KB for the rest.
  max_len=4096
  [ "$name" = console_font ] && max_len=65536
  "$target" -max_total_time="$seconds" -max_len=$max_len -timeout=60 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/$name-" -print_final_stats=1 "${dictionary[@]}" \
    "$corpus" "$source_dir/corpus/$name" "${extra[@]}" > "$build/fuzz-logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz-logs/${names[$i]}.log" | grep -o '[0-9]*$' || true)
    echo "fuzz: ${names[$i]}: ${runs:-?} inputs, no finding"
  else
    echo "fuzz: ${names[$i]}: FOUND a fault; see $build/fuzz-logs/${names[$i]}.log and $findings/" >&2
    failed=1
  fi
done
exit $failed
