# Zendrak: `make run` builds and starts the game, `make test` builds and runs every test.
#   make / make build   the game alone            make install [PREFIX=/usr/local] [DESTDIR=...]
#   (make, make run and the tests keep CHAMPS in the current folder; make install and make package
#   build the game that keeps it in the player's data folder: CHAMPS=here or CHAMPS=data chooses)
#   make run            the game, then starts it  make package   a Debian package (build/*.deb)
#   make test           every test, then a line for each skipped one, with its reason
#   make check          the fast set (ctest -L pure): what a developer runs after each change
#   make bench          the benchmarks            make fuzz      libFuzzer targets (FUZZ_SECONDS)
#   make format         clang-format the sources  make check-format   what CI checks
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
CLANG_FORMAT ?= clang-format
# The browser tests' driver lives here; the test rule needs it before it is read.
WEB_TESTS = tests/frontends/web
NODE_MODULES = $(WEB_TESTS)/node_modules
CHAMPS ?= here
install package: CHAMPS = data
SOURCES = $(shell git ls-files -- '*.cpp' '*.h' 2>/dev/null || \
                  find src tests bench tools fuzz -name '*.cpp' -o -name '*.h')

.PHONY: all configure build run test check bench fuzz install package format check-format clean \
        web serve

all: build

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DZENDRAK_REQUIRE_TESTS=OFF -DZENDRAK_CHAMPS=$(CHAMPS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zendrak

run: build
	./$(BUILD_DIR)/zendrak

test: $(NODE_MODULES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DZENDRAK_REQUIRE_TESTS=ON -DZENDRAK_CHAMPS=$(CHAMPS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && status=0; \
	    ctest --output-on-failure --no-tests=error -j $(JOBS) --output-junit junit.xml || status=$$?; \
	    python3 $(CURDIR)/tests/skipped.py junit.xml; exit $$status

# The fast set: the game, the console, the renderer and the keys, nothing that needs a terminal,
# a sound server, a display or a browser.
check:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DZENDRAK_REQUIRE_TESTS=ON -DZENDRAK_CHAMPS=$(CHAMPS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target check_programs
	cd $(BUILD_DIR) && ctest -L pure --no-tests=error -j $(JOBS) --output-on-failure --progress

# The browser tests' driver (puppeteer-core, which uses the installed Chromium); without npm
# those tests skip and say so.
$(NODE_MODULES): $(WEB_TESTS)/package.json $(WEB_TESTS)/package-lock.json
	@if command -v npm > /dev/null; then \
	    (cd $(WEB_TESTS) && npm ci --no-audit --no-fund) || echo "npm ci in $(WEB_TESTS) failed: the browser tests will skip"; \
	else echo "no npm (apt-get install npm): the browser tests will skip"; fi

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

fuzz:
	./fuzz/run.sh

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	$(CLANG_FORMAT) -i $(SOURCES)

check-format:
	$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

# The game as a web page in build-web/page/ (emscripten), and a local server for it.
WEB_DIR ?= build-web
PORT ?= 8000
web:
	@command -v emcmake > /dev/null || { echo "make web needs emscripten: apt-get install emscripten"; exit 1; }
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

serve: web
	python3 tools/serve.py $(WEB_DIR)/page $(PORT)

clean:
	rm -rf $(BUILD_DIR)
