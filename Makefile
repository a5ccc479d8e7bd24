# Wraps CMake: `make run` builds and runs advert, `make test` builds and runs every test.
# Two build folders: $(PROGRAMS_BUILD) holds what is installed (advert, tiletest, and after
# `make install` advert-saver, advert-capture and the icons), for `make run`, `make tiletest` and
# `make install`; $(BUILD) holds everything, tests and benchmarks too.
BUILD     ?= build
PROGRAMS_BUILD ?= build-programs
ASAN      ?= build-sanitize
TSAN      ?= build-tsan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# HOST_TIME=HH:MM:SS.CC pins the time of day that seeds the host programs' picture (as
# DOS_TIME does for the DOS programs); empty, they read the clock.
HOST_TIME ?=
PREFIX    ?= /usr/local
# The Python that scripts and tests run on: Debian's own, which `install-deps.sh test`
# installs, even where another python3 stands first on the PATH (the project supports
# Debian 12's 3.11.2 and later). PYTHON=... picks another.
PYTHON    ?= $(if $(wildcard /usr/bin/python3),/usr/bin/python3,python3)
export PYTHON

# Running needs SDL2 only; installing adds the capture tool (its picture and video libraries)
# and the icons it makes; tests, the pacing report, benchmarks and the web page need more.
PROGRAMS_OPTIONS = -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_WEB=OFF \
  -DDOS_PROGRAMS_DIR=$(abspath $(BUILD))/dos -DWEB_SITE_DIR=$(abspath $(BUILD))/web
PROGRAMS = advert tiletest advert-saver advert-capture icons
FULL_OPTIONS = -DBUILD_TESTS=ON -DBUILD_TOOLS=ON -DBUILD_BENCHMARKS=ON -DBUILD_WEB=ON
# The full build's configuration, the same for `make build` and `make web`.
CONFIGURE_FULL = cmake -S . -B $(BUILD) -DPython3_EXECUTABLE=$(PYTHON) -DWARNINGS_AS_ERRORS=ON $(FULL_OPTIONS) -DHOST_TIME=$(HOST_TIME) $(CMAKE_ARGS)

.PHONY: all deps deps-run deps-install deps-dos deps-windows windows build run-programs build-programs capture run tiletest test check sanitize thread-sanitize \
        bench docs-pictures install uninstall deb release release-check clean web web-serve dos dos-run \
        dos-tiletest dos-qemu dos-qemu-tiletest dos-bench

all: build

deps:
	@bash scripts/install-deps.sh test

deps-run:
	@bash scripts/install-deps.sh run

deps-install:
	@bash scripts/install-deps.sh install

deps-dos:
	@bash scripts/install-deps.sh dos

deps-windows:
	@bash scripts/install-deps.sh windows

build: deps
	$(CONFIGURE_FULL)
	cmake --build $(BUILD) -j $(JOBS)

# $(PROGRAMS_BUILD) is configured once, by whichever of `make run` and `make install` comes
# first (CMAKE_ARGS count then): `make run` without the capture tool, so that running needs
# only SDL2. `make build-programs` (and so `make install`) turns the tool on there once, which
# adds its targets and rebuilds nothing else; after that `cmake --install $(PROGRAMS_BUILD)`
# installs all three programs, and `sudo make install` writes only the install.
$(PROGRAMS_BUILD)/CMakeCache.txt: | deps-run
	cmake -S . -B $(PROGRAMS_BUILD) $(PROGRAMS_OPTIONS) -DBUILD_TOOLS=OFF -DHOST_TIME=$(HOST_TIME) $(CMAKE_ARGS)

run-programs: deps-run $(PROGRAMS_BUILD)/CMakeCache.txt
	cmake --build $(PROGRAMS_BUILD) -j $(JOBS) --target advert tiletest

build-programs: deps-install $(PROGRAMS_BUILD)/CMakeCache.txt
	@grep -qx 'BUILD_TOOLS:BOOL=ON' $(PROGRAMS_BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(PROGRAMS_BUILD) -DBUILD_TOOLS=ON
	cmake --build $(PROGRAMS_BUILD) -j $(JOBS) --target $(PROGRAMS)

# advert-capture in $(PROGRAMS_BUILD)/tools/capture/, built there with the programs and icons
# after the libraries it needs are installed; what `make install` installs, not installed.
capture: build-programs

run: run-programs
	./$(PROGRAMS_BUILD)/advert

tiletest: run-programs
	./$(PROGRAMS_BUILD)/tiletest

# The DOS programs, build/dos/ADVERT.COM and TILETEST.COM (DOS_TIME=HH:MM:SS.CC pins the
# time of day that seeds the picture), and DOSBox to run them in a window.
DOS_BUILD ?= $(BUILD)/dos
DOS_TIME  ?=

dos: deps-dos
	$(MAKE) -f src/platform/dos/dos.mk DOS_BUILD=$(DOS_BUILD) DOS_TIME=$(DOS_TIME)

dos-run: dos
	dosbox -conf src/platform/dos/dosbox.conf $(DOS_BUILD)/ADVERT.COM

dos-tiletest: dos
	dosbox -conf src/platform/dos/dosbox.conf $(DOS_BUILD)/TILETEST.COM

# The same in QEMU's window on SeaBIOS and SeaVGABIOS, booted by the tests' loader (QEMU_VGA:
# std, QEMU's default VGA, or cirrus).
QEMU_VGA ?= std

dos-qemu: dos
	$(MAKE) -f src/platform/dos/dos.mk DOS_BUILD=$(DOS_BUILD) loader
	PYTHONPATH=tests $(PYTHON) -m harness.qemu $(DOS_BUILD) ADVERT $(QEMU_VGA)

dos-qemu-tiletest: dos
	$(MAKE) -f src/platform/dos/dos.mk DOS_BUILD=$(DOS_BUILD) loader
	PYTHONPATH=tests $(PYTHON) -m harness.qemu $(DOS_BUILD) TILETEST $(QEMU_VGA)

# The picture build's time in DOSBox at fixed CPU speeds and at max (docs/performance.md).
dos-bench: deps
	$(MAKE) -f src/platform/dos/dos.mk DOS_BUILD=$(DOS_BUILD) bench
	PYTHONPATH=tests $(PYTHON) bench/dos/dosbox_bench.py $(DOS_BUILD)/bench

# The Windows programs, cross-built with mingw-w64 into $(WINDOWS_BUILD): advert.exe,
# tiletest.exe and the screensaver advert.scr (and in its tests/ and pinned/ what the tests
# run under Wine). Their icon is made from the Linux build's icons, in $(WINDOWS_BUILD)/icons.
WINDOWS_BUILD ?= build-windows
WINDOWS_ICON_SIZES = 16 24 32 48 64 128 256
WINDOWS_ICONS = $(WINDOWS_BUILD)/icons
WINDOWS_TESTS ?= ON

windows: deps-windows deps-install
	cmake -S . -B $(WINDOWS_ICONS) -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_WEB=OFF -DBUILD_TOOLS=ON \
	  -DWARNINGS_AS_ERRORS=ON
	cmake --build $(WINDOWS_ICONS) -j $(JOBS) --target icons
	$(PYTHON) src/platform/win32/make_icon.py $(WINDOWS_BUILD)/advert.ico \
	  $(foreach size,$(WINDOWS_ICON_SIZES),$(WINDOWS_ICONS)/packaging/icons/org.corvisham.Advert-$(size).png)
	cmake -S . -B $(WINDOWS_BUILD) --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTS=$(WINDOWS_TESTS) -DWINDOWS_ICON=$(abspath $(WINDOWS_BUILD))/advert.ico \
	  -DHOST_TIME=$(HOST_TIME)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# Everything CI runs: the warning-free build with unit and end-to-end tests (the Windows
# programs' under Wine too), then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the window's and the terminal video's end-to-end tests under
# ThreadSanitizer, then two releases compared.
test: check sanitize thread-sanitize release-check

check: build windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B $(ASAN) -DPython3_EXECUTABLE=$(PYTHON) -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DBUILD_TESTS=ON -DBUILD_TOOLS=ON \
	  -DBUILD_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

# The web page in $(BUILD)/web: both programs in WebAssembly, for any static file host.
web: deps
	$(CONFIGURE_FULL)
	cmake --build $(BUILD) -j $(JOBS) --target web

# Serves it on http://127.0.0.1:$(PORT)/ (PORT=0 picks a free port); Ctrl+C stops.
PORT ?= 8000
web-serve: web
	@$(PYTHON) scripts/serve-web.py --port '$(PORT)' $(BUILD)/web

# The threaded host process (the window, the terminal video and the screensaver) under
# ThreadSanitizer, through their end-to-end tests (the screensaver's long one aside): any race
# report ends the program with a code the tests do not expect.
thread-sanitize: deps
	cmake -S . -B $(TSAN) -DPython3_EXECUTABLE=$(PYTHON) -DWARNINGS_AS_ERRORS=ON -DTHREAD_SANITIZE=ON -DBUILD_TESTS=ON \
	  -DBUILD_TOOLS=ON -DBUILD_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(TSAN) -j $(JOBS) --target advert tiletest window-still pacing-report \
	  advert_pinned tiletest_pinned advert-capture look-reference advert-saver advert-saver_pinned \
	  window-holder tty_tests
	cd $(TSAN) && ctest --output-on-failure -j $(JOBS) -L 'window|terminal|saver' -E 'test_saver_long'

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The fuzz targets (tests/fuzz/) built with clang and libFuzzer under ASan and UBSan in
# $(FUZZ_BUILD), then run side by side for FUZZ_SECONDS each.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DFUZZ=ON -DWARNINGS_AS_ERRORS=ON -DBUILD_WINDOW=OFF \
	  -DBUILD_TESTS=OFF -DBUILD_TOOLS=ON -DBUILD_BENCHMARKS=OFF -DBUILD_WEB=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every one of the 8,640,000 times of day: advert's picture built and checked against the
# build's invariants, and no two pictures alike, in JOBS worker processes.
.PHONY: exhaustive
exhaustive: build
	./$(BUILD)/tests/seed-domain --workers $(JOBS)

# Every picture in docs/: advert-capture's from fixed headless runs, and screenshots of the
# window (Xvfb), DOSBox, the web page (headless Chromium), xterm, the Windows program under
# Wine and the screensaver under xscreensaver. PICTURES=headless (or window, dos, web,
# terminal, windows, saver; several with spaces) makes only those.
PICTURES ?=
docs-pictures: build windows
	bash scripts/make-docs-pictures.sh $(BUILD) $(PICTURES)

# Installs under PREFIX (default /usr/local), inside DESTDIR when one is given, with the DOS
# programs and the web site where `make dos` and `make web` made them; `make uninstall` (with
# the same DESTDIR) removes it again. `make deb` builds the Debian package in build-deb/ and
# checks it with lintian.
install: build-programs
	DESTDIR="$(DESTDIR)" bash packaging/install.sh $(PROGRAMS_BUILD) "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" bash packaging/uninstall.sh $(PROGRAMS_BUILD)/install_manifest.txt

deb: deps
	bash packaging/build-deb.sh build-deb

# The release's files in DIST (default dist/), built from the commit checked out (HEAD), in
# RELEASE_WORK: the source tarball, the Debian package, the DOS zip, the web zip and SHA256SUMS,
# the same to the byte each time. `make release-check` makes them twice and tests them.
DIST         ?= dist
RELEASE_WORK ?= build-release

release: deps
	$(PYTHON) packaging/release/make_release.py --dist $(DIST) --work $(RELEASE_WORK) --jobs $(JOBS)

release-check: deps
	PYTHONPATH=tests $(PYTHON) tests/release/test_release.py --work $(RELEASE_WORK)-check --jobs $(JOBS)

clean:
	rm -rf $(BUILD) $(PROGRAMS_BUILD) $(WINDOWS_BUILD) $(ASAN) $(TSAN) $(FUZZ_BUILD) build-deb $(RELEASE_WORK) $(RELEASE_WORK)-check
