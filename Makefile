# Zendrak: `make run` builds and starts the game, `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all build run test bench fuzz clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DZENDRAK_REQUIRE_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zendrak

test:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DZENDRAK_REQUIRE_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

fuzz:
	./fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR)
