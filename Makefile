# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, so they work on a fresh Debian machine.
# Builds use every core of the machine.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ccache, when the machine has it, keeps rebuilds of other checkouts cheap.
CCACHE := $(shell command -v ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
LAUNCHER = $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
CMAKE_NATIVE = -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
CMAKE_WIN64 = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake $(LAUNCHER)
CMAKE_WIN32 = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(LAUNCHER)

.PHONY: run test bench fuzz deps build build-native build-win64 build-win32 clean

# The 32-bit program; STASHLING_TARGET=win64 starts the 64-bit one.
run: build-win32 build-win64
	@./scripts/run.sh

test: build
	@python3 tests/run_all.py

# Measurements, not tests: loading and sorting 10,000 clips, what the rules
# cost a copy (native and under Wine), capture under a stream of copies, a
# burst of copies from a Windows program beside a plain listener, pasting a
# clip by its hotkey, and what a store of 100,000 clips costs beside 1,000;
# CopyQ, the peer, is measured beside it in the same runs. The Wine parts run
# the 32-bit product (STASHLING_TARGET=win64 runs its twin).
bench: build-native build-win32 build-win64
	@./scripts/install-deps.sh --bench
	@build/native/clip_list_bench
	@echo "rules (native build)" && build/native/rules_bench
	@python3 tests/e2e/bench_rules.py
	@python3 tests/e2e/bench_capture.py
	@python3 tests/e2e/bench_burst.py
	@python3 tests/e2e/bench_big_copy.py
	@python3 tests/e2e/bench_paste.py
	@python3 tests/e2e/bench_store.py

# Each fuzz target under libFuzzer for FUZZ_SECONDS (FUZZ_TARGETS narrows the
# run), in a clang build of its own.
FUZZ_SECONDS ?= 30
fuzz:
	@./scripts/install-deps.sh
	@cmake -S . -B build/fuzz -DSTASHLING_FUZZ=ON -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_NATIVE) >/dev/null
	@cmake --build build/fuzz -j$(JOBS)
	@python3 tests/fuzz/run_fuzz.py --seconds $(FUZZ_SECONDS) $(FUZZ_TARGETS)

deps:
	@./scripts/install-deps.sh
	@./scripts/build-win-deps.sh

build: build-native build-win64 build-win32

build-native: deps
	@cmake -S . -B build/native $(CMAKE_NATIVE) >/dev/null
	@cmake --build build/native -j$(JOBS)

build-win64: deps
	@cmake -S . -B build/win64 $(CMAKE_WIN64) >/dev/null
	@cmake --build build/win64 -j$(JOBS)

# The 32-bit program is the product; the 64-bit one its twin. Both are
# built with their Windows tests and the end-to-end tests' helper tools.
build-win32: deps
	@cmake -S . -B build/win32 $(CMAKE_WIN32) >/dev/null
	@cmake --build build/win32 -j$(JOBS)

clean:
	rm -rf build
