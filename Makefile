# Top-level entry points. `make demo` and `make test` install what is missing
# (Debian packages, only when absent), configure, build and run.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsqlite3-dev

.PHONY: all deps build demo test test-unit test-asan test-tsan bench clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs only the provider, the stand-ins and the tool.
DEMO_TARGETS := Orv2Ld LdConsole wbtrv32 ldinv orvbroker

demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@scripts/demo $(BUILD)

build-asan/build.ninja:
	cmake -S . -B build-asan -G Ninja -DORV_SANITIZE=address -DORV_BUILD_BENCH=OFF

build-tsan/build.ninja:
	cmake -S . -B build-tsan -G Ninja -DORV_SANITIZE=thread -DORV_BUILD_BENCH=OFF

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test-tsan: deps build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -L threaded -j $(JOBS)

# The whole suite in a normal build, again under ASan+UBSan, and the threaded suites under TSan.
test: test-unit test-asan test-tsan

# Every benchmark program; stops at the first that fails. Never part of `make test`.
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit $$?; done

clean:
	rm -rf $(BUILD) build-asan build-tsan
