# Top-level entry points. `make demo` and `make test` install what is missing
# (Debian packages, only when absent), configure, build and run.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
# What the demo needs: the provider, the stand-ins and the tools (no GoogleTest).
DEMO_PACKAGES := cmake ninja-build g++ nlohmann-json3-dev libsqlite3-dev
# The Windows build (docs/windows.md): the MinGW-w64 cross compilers and Wine.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine wine64
# Wine's 32-bit loader, for the i686 build's programs: installed only where the
# machine runs 32-bit programs (scripts/runs-i386), after the i386 architecture.
WINDOWS32_PACKAGES := wine32:i386
# What the tests, benchmarks and fuzz targets need besides.
PACKAGES := $(DEMO_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
            $(WINDOWS_PACKAGES)
# `make fuzz FUZZ_SECONDS=3600` fuzzes every target that long, two at a time;
# FUZZ_RUNS=N counts runs instead; FUZZ_TARGETS names some of them.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?=
FUZZ_TARGETS ?=

.PHONY: all deps deps-demo deps-win32 build demo test test-unit test-asan test-tsan test-fuzz test-windows test-windows32 \
        test-wine-e2e build-fuzz fuzz bench clean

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

# The i386 architecture and wine32:i386 where this machine runs 32-bit programs;
# elsewhere (a kernel whose IA-32 emulation is off) nothing, and the i686 stage
# says so.
deps-win32: deps
	@if scripts/runs-i386; then \
	  if ! dpkg --print-foreign-architectures | grep -qx i386; then \
	    echo "adding the i386 architecture"; \
	    SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	    $$SUDO dpkg --add-architecture i386 && $$SUDO apt-get update -qq; \
	  fi; \
	  $(MAKE) --no-print-directory install-win32-packages; \
	fi

.PHONY: install-win32-packages
install-win32-packages:
	$(call install-missing,$(WINDOWS32_PACKAGES))

# Tests and benchmarks on (a build the demo configured has them off); the
# end-to-end suites that also run under Wine find the Windows builds in
# build-win64 and build-win32.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON \
	  -DORV_WINDOWS_BUILD_DIR=$(CURDIR)/build-win64 -DORV_WINDOWS32_BUILD_DIR=$(CURDIR)/build-win32 >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

DEMO_TARGETS := Orv2Ld LdConsole wbtrv32 LdHook ldinv ldagent amsalert orvbroker
# What the end-to-end suites run of a Windows build besides.
WINE_E2E_TARGETS := $(DEMO_TARGETS) spec_broker record_and_exit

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

# The Windows builds, x86-64 and i686, each with its tests, run under Wine's
# loader of its form. Both optimise as the host build does but carry no debug
# information: MinGW's DWARF makes objects thirty times larger and the build a
# third slower (WINDOWS_BUILD_TYPE=RelWithDebInfo for it).
WINDOWS_BUILD_TYPE ?= Release
WINDOWS_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=$(WINDOWS_BUILD_TYPE) -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
                  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DORV_BUILD_BENCH=OFF
build-win64/build.ninja:
	cmake -S . -B build-win64 $(WINDOWS_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

build-win32/build.ninja:
	cmake -S . -B build-win32 $(WINDOWS_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake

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
# under Wine, then the same for the i686 build (test-windows32).
test-windows: deps build build-win64/build.ninja
	cmake --build build-win64 -j $(JOBS)
	cd build-win64 && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^wine$$'
	$(MAKE) --no-print-directory test-windows32

# The i686 build, the form a broker loads, with its tests, and its exports
# checked (scripts/check-exports: names, ordinals, `ret $$4`). Where the machine
# runs 32-bit programs, its tests and the end-to-end suites against it run under
# Wine's 32-bit loader (label "wine32"); elsewhere the stage says why not.
test-windows32: deps-win32 build build-win32/build.ninja
	cmake --build build-win32 -j $(JOBS)
	cd build-win32 && ctest --output-on-failure -L exports
	@if scripts/runs-i386 && [ -x /usr/lib/wine/wine ]; then \
	  (cd build-win32 && ctest --output-on-failure -j $(JOBS) -LE exports) && \
	  (cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^wine32$$'); \
	else \
	  echo "test-windows32: this machine does not run 32-bit programs (its kernel's IA-32 emulation is off):"; \
	  echo "  the i686 build is compiled with its tests and its exports are checked; its programs are not run"; \
	fi

# Only the end-to-end suites of the host build that drive the x86-64 Windows
# build under Wine (label "wine"; docs/windows.md).
test-wine-e2e: build build-win64/build.ninja
	cmake --build build-win64 -j $(JOBS) --target $(WINE_E2E_TARGETS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^wine$$'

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
