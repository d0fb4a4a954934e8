# Top-level entry points. `make demo` and `make test` install what is missing
# (Debian packages, only when absent), configure, build and run.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
# What the demo needs: the provider, the stand-ins and the tools (no GoogleTest).
DEMO_PACKAGES := cmake ninja-build g++ nlohmann-json3-dev libsqlite3-dev
# The Windows build (docs/windows.md): the MinGW-w64 cross compilers and Wine.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine wine64
# What the tests, benchmarks and fuzz targets need besides.
PACKAGES := $(DEMO_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
            $(WINDOWS_PACKAGES)
# `make fuzz FUZZ_SECONDS=3600` fuzzes every target that long, two at a time;
# FUZZ_RUNS=N counts runs instead; FUZZ_TARGETS names some of them.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?=
FUZZ_TARGETS ?=

.PHONY: all deps deps-demo build demo test test-unit test-asan test-tsan test-fuzz test-windows test-wine-e2e build-fuzz fuzz bench clean

all: build

# install-missing PACKAGE...: apt-get install of the packages not installed yet.
define install-missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

deps-demo:
	$(call install-missing,$(DEMO_PACKAGES))

# Tests and benchmarks on (a build the demo configured has them off); the
# end-to-end suites that also run under Wine find the Windows build in build-win64.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON \
	  -DORV_WINDOWS_BUILD_DIR=$(CURDIR)/build-win64 >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

DEMO_TARGETS := Orv2Ld LdConsole wbtrv32 LdHook ldinv ldagent amsalert orvbroker

demo: deps-demo
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G Ninja -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@scripts/demo $(BUILD)

# The sanitizer build: clang with AddressSanitizer + UndefinedBehaviorSanitizer and
# libFuzzer's coverage; one tree holds the tests and the fuzz targets.
build-asan/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DORV_SANITIZE=address -DORV_FUZZ=ON \
	  -DORV_BUILD_BENCH=OFF

build-tsan/build.ninja:
	cmake -S . -B build-tsan -G Ninja -DORV_SANITIZE=thread -DORV_BUILD_BENCH=OFF

# The Windows builds: x86-64 with its tests, run under Wine; i686 compiled and
# linked only (this machine runs no 32-bit code). Both optimise as the host build
# does but carry no debug information: MinGW's DWARF makes objects thirty times
# larger and the build a third slower (WINDOWS_BUILD_TYPE=RelWithDebInfo for it).
WINDOWS_BUILD_TYPE ?= Release
WINDOWS_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=$(WINDOWS_BUILD_TYPE) -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
                  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DORV_BUILD_BENCH=OFF
build-win64/build.ninja:
	cmake -S . -B build-win64 $(WINDOWS_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

build-win32/build.ninja:
	cmake -S . -B build-win32 $(WINDOWS_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DORV_BUILD_TESTS=OFF

# The suites labelled "wine" are test-windows's.
test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE wine

test-asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Only the threaded suites (and what they load) are built under TSan.
test-tsan: deps build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS) --target orv_threaded_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -L threaded -j $(JOBS)

# The fuzz targets alone, in the sanitizer build.
build-fuzz: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS) --target orv_fuzz_targets

# Every fuzz target once over its corpus (seconds): a crash found once fails here.
test-fuzz: build-fuzz
	scripts/fuzz replay build-asan

# The x86-64 build and its tests under Wine, the end-to-end suites against it
# under Wine, and the i686 build of what ships (the provider, the stand-ins and
# the tools).
test-windows: deps build build-win64/build.ninja build-win32/build.ninja
	cmake --build build-win64 -j $(JOBS)
	cd build-win64 && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L wine
	cmake --build build-win32 -j $(JOBS) --target $(DEMO_TARGETS)

# Only the end-to-end suites of the host build that drive the Windows build
# under Wine (label "wine"; docs/windows.md).
test-wine-e2e: build build-win64/build.ninja
	cmake --build build-win64 -j $(JOBS) --target $(DEMO_TARGETS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L wine

# The whole suite in a normal build, again under ASan+UBSan, the threaded suites
# under TSan, every fuzz corpus, and the Windows build under Wine.
test: test-unit test-asan test-tsan test-fuzz test-windows

fuzz: build-fuzz
	scripts/fuzz run build-asan $(if $(FUZZ_RUNS),--runs $(FUZZ_RUNS),--seconds $(FUZZ_SECONDS)) $(FUZZ_TARGETS)

# Every benchmark program; stops at the first that fails. Never part of `make test`.
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit $$?; done

clean:
	rm -rf $(BUILD) build-asan build-tsan build-win64 build-win32
