# Everything goes through this file: `make test` and `make run` first make the
# machine ready (scripts/setup.sh), then build, then run under Wine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run bench clean

all: build

# Packages, locale, and the Wine prefix of the tests with its test drives.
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

run: build
	@./scripts/make-prefix.sh $(BUILD) run
	WINEPREFIX=$(CURDIR)/$(BUILD)/wineprefix-run ./scripts/wine-run $(BUILD)/app/Tarvell.exe

bench: build
	./bench/run.sh $(BUILD)

clean:
	-./scripts/unmount-drives.sh $(BUILD)
	rm -rf $(BUILD)
