#!/usr/bin/env bash
# Installs a build folder (`make install`): cmake --install BUILD --prefix PREFIX [ARGS...],
# inside DESTDIR when one is set. First into a scratch folder, to learn which folders the
# install will make: those missing from the destination are added to BUILD's
# install_folders*.txt (named after the manifest, install_manifest*.txt), so that
# `make uninstall` removes them once they are empty, and never a folder that was there before.
set -euo pipefail
build="${1:?usage: install.sh BUILD PREFIX [cmake --install arguments...]}"
prefix="${2:?usage: install.sh BUILD PREFIX [cmake --install arguments...]}"
shift 2
destdir="${DESTDIR:-}"
# CMake names the manifest of one component's install install_manifest_COMPONENT.txt.
folders="$build/install_folders.txt"
previous=""
for argument in "$@"; do
  [ "$previous" != --component ] || folders="$build/install_folders_$argument.txt"
  previous="$argument"
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/install-folders.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix "$prefix" "$@" >/dev/null
{
  [ -f "$folders" ] && cat -- "$folders"
  (cd "$scratch" && find . -mindepth 1 -type d) | while IFS= read -r dir; do
    dir="${dir#.}"
    [ -e "$destdir$dir" ] || printf '%s\n' "$dir"
  done
} | sort -u > "$scratch.folders"
mv -- "$scratch.folders" "$folders"
DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" "$@"
