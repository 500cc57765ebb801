# The commands a newcomer types. Each one installs what it needs first.
#   make test   builds both trees, runs every test of both, and fuzzes for a bounded time
#               (the fuzz targets share FUZZ_TEST_SECONDS; `make fuzz` gives each FUZZ_SECONDS)
#   make demo   builds, makes the demo package with vtzpack and starts SETUP.EXE beside it
#               (with no display: on a virtual one, saving screenshots to build/demo/)
#   make bench  builds and runs the benchmarks
#   make dist   builds the release files into build/dist/ (signed when a signing key is set: README)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 60

.PHONY: all deps configure build test test-native test-windows fuzz fuzz-short demo bench dist clean
all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake --preset native >/dev/null
	cmake --preset windows >/dev/null

build: configure
	cmake --build build/native -j $(JOBS)
	cmake --build build/windows -j $(JOBS)

test-native: build
	ctest --test-dir build/native --output-on-failure

test-windows: build
	ctest --test-dir build/windows --output-on-failure -j $(JOBS)

fuzz: build
	scripts/fuzz.sh build/native $(FUZZ_SECONDS)

fuzz-short: build
	scripts/fuzz.sh build/native --share $(FUZZ_TEST_SECONDS)

# The fuzz run comes first so that the last lines printed are the test summaries.
test: fuzz-short test-native test-windows

demo: build
	scripts/demo.sh

bench: deps
	cmake --preset bench >/dev/null
	cmake --build build/bench -j $(JOBS)
	build/bench/bench/deflate_bench

# Release builds in trees of their own; scripts/dist.sh and scripts/sign.sh say how they are signed.
dist: deps
	JOBS=$(JOBS) scripts/dist.sh

clean:
	rm -rf build
