# Zendrak: `make run` builds and starts the game, `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all build run test bench fuzz clean web serve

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

# The game as a web page in build-web/ (emscripten), and a local server for it.
WEB_DIR ?= build-web
PORT ?= 8000
web:
	@command -v emcmake > /dev/null || { echo "make web needs emscripten: apt-get install emscripten"; exit 1; }
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

serve: web
	@echo "Zendrak in a browser: http://127.0.0.1:$(PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(WEB_DIR)

clean:
	rm -rf $(BUILD_DIR)
