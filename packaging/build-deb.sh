#!/usr/bin/env bash
# Builds the Debian package (`make deb`) from a copy of the tree in OUT_DIR (default build-deb),
# so that neither build/ nor the folder above the checkout is touched, then runs lintian on it
# and lists what it holds. The .deb is left in OUT_DIR.
set -euo pipefail
tree="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$tree/build-deb}")"
jobs="$(nproc 2>/dev/null || echo 2)"

rm -rf "$out"
mkdir -p "$out/corvisham-advert"
# dpkg-buildpackage writes its results next to the source folder, so the copy goes one down.
tar -C "$tree" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude='./debian/.debhelper' \
    --exclude=__pycache__ -cf - . | tar -C "$out/corvisham-advert" -xf -

cd "$out/corvisham-advert"
echo "== dpkg-buildpackage -us -uc -b (log: $out/build.log)"
# Tests and benchmarks stay out of the package build; `make test` runs them.
if ! DEB_BUILD_OPTIONS="nocheck parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
     dpkg-buildpackage -us -uc -b > "$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "build-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
cd "$out"
echo "== lintian"
lintian --fail-on error,warning --display-info --suppress-tags-from-file /dev/null ./*.changes
for deb in ./*.deb; do
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
done
