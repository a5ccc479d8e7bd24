# Wraps CMake: `make run` builds and runs advert, `make test` builds and runs every test.
BUILD     ?= build
ASAN      ?= build-sanitize
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PROGRAM   ?= $(if $(wildcard src/advert/main.cpp),advert,tiletest)
CMAKE_ARGS ?=

.PHONY: all deps build run tiletest test check sanitize bench docs-pictures clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DWARNINGS_AS_ERRORS=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/$(PROGRAM)

tiletest: build
	./$(BUILD)/tiletest

# Everything CI runs: the warning-free build with unit and end-to-end tests, then the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: check sanitize

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B $(ASAN) -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The pictures in docs/, made by advert-capture from fixed headless runs.
docs-pictures: build
	bash scripts/make-docs-pictures.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
