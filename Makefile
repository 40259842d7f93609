# Everything goes through this file: `make test` and `make run` first make the
# machine ready (scripts/setup.sh), then build, then run under Wine.
# Only `make test` mounts anything (the test drives, for its run alone); no
# target leaves a mount or a Wine server of the tree's prefixes behind.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run bench clean

all: build

# Packages, locale, and the Wine prefixes of the tests (their test drives are
# directories until a test run mounts its disks).
setup:
	@./scripts/setup.sh $(BUILD)

configure: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests run in the project's own prefixes, with its test drives mounted
# for the run and unmounted after it, whatever WINEPREFIX the user's
# environment sets (scripts/run-tests.sh).
# Every test runs once: a test that fails now and then is a fault to find.
test: build
	./scripts/run-tests.sh $(BUILD) $(JOBS)

# The dialog needs an X display: without one it fails at once, before the
# build, saying how to get one (scripts/run-window.sh).
run:
	@./scripts/run-window.sh --display
	@$(MAKE) --no-print-directory build
	./scripts/run-window.sh $(BUILD)

bench: build
	./bench/run.sh $(BUILD)

# Whatever an interrupted run left: its mounts, and its Wine servers, which
# would write into the prefixes as they go.
clean:
	-./scripts/unmount-drives.sh $(BUILD)
	@for prefix in $(abspath $(wildcard $(BUILD)/wineprefix*)); do WINEPREFIX=$$prefix wineserver -k 2>/dev/null; done; true
	rm -rf $(BUILD)
