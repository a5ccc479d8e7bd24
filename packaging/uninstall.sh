#!/usr/bin/env bash
# Removes what `make install` put in place (`make uninstall`): the files CMake listed in the
# build folder's install_manifest.txt, under DESTDIR when one is set, then the folders that
# packaging/install.sh recorded as made by the install (install_folders.txt beside it), and
# this package's own folders under share/ and lib/, each once it is empty. A folder that was there
# before the install stays.
set -euo pipefail
manifest="${1:?usage: uninstall.sh BUILD_DIR/install_manifest.txt}"
destdir="${DESTDIR:-}"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from this build folder" >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do  # the list has no line break after its last file
  [ -n "$file" ] || continue
  if [ -e "$destdir$file" ] || [ -L "$destdir$file" ]; then
    rm -f -- "$destdir$file"
    echo "removed $destdir$file"
  fi
  dir="$(dirname "$file")"
  while [[ "$dir" == */share/corvisham-advert || "$dir" == */share/corvisham-advert/* ||
           "$dir" == */lib/corvisham-advert || "$dir" == */lib/*/corvisham-advert ]]; do
    rmdir -- "$destdir$dir" 2>/dev/null || break
    dir="$(dirname "$dir")"
  done
done < "$manifest"
folders="$(dirname "$manifest")/$(basename "$manifest" | sed 's/^install_manifest/install_folders/')"
if [ -f "$folders" ]; then
  # Deepest first, so that a folder is empty once what the install put in it is gone.
  sort -r -- "$folders" | while IFS= read -r dir; do
    if [ -n "$dir" ] && rmdir -- "$destdir$dir" 2>/dev/null; then echo "removed $destdir$dir/"; fi
  done
  rm -f -- "$folders"
fi
