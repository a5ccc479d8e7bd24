#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs, when any is missing.
#   install-deps.sh run      what building and running advert and tiletest needs (`make run`)
#   install-deps.sh install  that, and what advert-capture and the icons need (`make install`)
#   install-deps.sh dos      what building the DOS programs and running them in DOSBox,
#                            QEMU and Bochs needs
#   install-deps.sh windows  what cross-building the Windows programs and running them under
#                            Wine needs (`make windows`)
#   install-deps.sh test     all of that, and everything the tests, tools and benchmarks need
#                            (default), with the npm packages the page's tests load into it
#                            (tests/web/npm, pinned by its package-lock.json)
set -euo pipefail

group=${1:-test}

run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev               # the window and keyboard; X errors as ways out
  libxext-dev                          # the screensaver's MIT-SHM images
)
install_packages=(
  libpng-dev libgif-dev                # the capture tool's pictures, and the icons made with it
  libavformat-dev libavcodec-dev       # its videos (VP9, H.264 and FFV1 through libavcodec)
  libswscale-dev libavutil-dev
  libwebp-dev                          # its animated WebP, and the tests' WebP decoder
)
test_packages=(
  python3
  console-setup-linux                  # the VGA console font of the capture's text screens
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-apps      # end-to-end tests in a real X server
  openbox xauth                        # a window manager there; xvfb-run for the pacing report
  xterm xfonts-base procps pv          # the terminal video in xterm (a 5 x 8 font), a slow link
  sakura kitty alacritty konsole       # and in the other terminals people use (sakura for VTE;
  mlterm stterm rxvt-unicode           # kitty and Alacritty on llvmpipe), in tmux and GNU screen
  tmux screen fonts-dejavu-core        # inside xterm, in DejaVu Sans Mono as Monospace
  xscreensaver                         # the screensaver run by the real daemon
  libgl1-mesa-dri libglx-mesa0         # llvmpipe, for the window's GPU drawing path under Xvfb
  debhelper dpkg-dev lintian           # the Debian package and its checks
  mandoc man-db                        # the manual pages' checks
  desktop-file-utils appstream         # the desktop entry's and AppStream metadata's validators
  emscripten nodejs node-acorn         # the web page: the programs in WebAssembly, its script joined
  chromium                             # the web page's tests, in headless Chromium
  firefox-esr python3-websocket        # and in Firefox, over WebDriver BiDi
  git diffoscope-minimal               # make release (git archive); release-check's report of a difference
  clang libfuzzer-14-dev               # make fuzz: the fuzz targets under libFuzzer,
  libclang-rt-14-dev                   # with clang's fuzzer and sanitizer runtimes
)
windows_packages=(
  g++-mingw-w64-x86-64-posix           # the Windows programs: mingw-w64 with posix threads,
  binutils-mingw-w64-x86-64            # its windres for the resources
  wine64 wine                          # the programs and their tests under Wine, with the
  libxrender1 libxrandr2 libxinerama1  # X libraries and fonts Wine loads as it runs (only
  libxi6 libxcursor1 libxcomposite1    # recommended by its packages)
  fonts-wine
)
dos_packages=(
  make g++-multilib                    # the DOS programs: g++ -m16 with the 32-bit headers
  dosbox                               # the emulator they run in
  qemu-system-x86 qemu-system-gui      # a PC with SeaBIOS for them (the tests; make dos-qemu's window)
  bochs bochs-x bochsbios vgabios      # and one with the Bochs BIOS and the LGPL VGA BIOS (the tests)
)

case "$group" in
  run)     packages=("${run_packages[@]}") ;;
  install) packages=("${run_packages[@]}" "${install_packages[@]}") ;;
  dos)     packages=("${dos_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  test)    packages=("${run_packages[@]}" "${install_packages[@]}" "${test_packages[@]}" "${dos_packages[@]}"
                     "${windows_packages[@]}") ;;
  *)       echo "install-deps: unknown group '$group' (expected run, install, dos, windows or test)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# npm: Debian's package, unless a node that brings its own is installed (and conflicts with it).
if [ "$group" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

install_missing() {
[ ${#missing[@]} -eq 0 ] && return 0
echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}); run this script as root to install them" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: no apt-get here; install these packages by hand: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}
install_missing

# The page's tests' npm packages, into tests/web/npm/node_modules as its lock file pins them:
# installed here, never fetched while the tests run. Done again when the lock file changes.
if [ "$group" = test ]; then
  npm_dir=$(cd "$(dirname "$0")/.." && pwd)/tests/web/npm
  if ! cmp -s "$npm_dir/package-lock.json" "$npm_dir/node_modules/.installed-from-lock.json"; then
    echo "install-deps: installing the npm packages of $npm_dir"
    npm ci --prefix "$npm_dir" --no-audit --no-fund --ignore-scripts --loglevel=error
    cp "$npm_dir/package-lock.json" "$npm_dir/node_modules/.installed-from-lock.json"
  fi
fi
