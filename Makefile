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

# A wineserver kept alive between the tests saves Wine's start-up in each.
# The tests run in the project's own prefix, with its test drives, whatever
# WINEPREFIX the user's environment sets.
# Every test runs once: a test that fails now and then is a fault to find.
test: build
	-WINEPREFIX=$(CURDIR)/$(BUILD)/wineprefix wineserver -p30 2>/dev/null
	cd $(BUILD) && WINEPREFIX=$(CURDIR)/$(BUILD)/wineprefix ctest --output-on-failure -j $(JOBS)

run: build
	@./scripts/make-prefix.sh $(BUILD) run
	WINEPREFIX=$(CURDIR)/$(BUILD)/wineprefix-run ./scripts/wine-run $(BUILD)/app/Tarvell.exe

bench: build
	./bench/run.sh $(BUILD)

clean:
	-for d in $(BUILD)/drives/*; do mountpoint -q $$d && umount $$d; done; true
	rm -rf $(BUILD)
