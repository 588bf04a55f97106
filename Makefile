# The two commands of the README. Both install what is missing first.
PRESET ?= ci
BUILD_DIR := build/$(PRESET)

.PHONY: all deps configure build programs run test bench clean

all: build

deps:
	@bash scripts/setup-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset $(PRESET); fi

build: configure
	@cmake --build $(BUILD_DIR) -j$$(nproc)

# The system alone, without its tests and benchmarks.
programs: configure
	@cmake --build $(BUILD_DIR) -j$$(nproc) --target programs

run: programs
	@bash scripts/run $(BUILD_DIR)

test: build
	@bash scripts/run-tests $(BUILD_DIR)

bench: build
	@bash scripts/run-bench $(BUILD_DIR)

clean:
	rm -rf build
