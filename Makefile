# Front door: every target installs what is missing, configures and builds first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test test-sanitize play evaluate watch clean format

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DAUTOPLAYER_SANITIZE=ON
	cmake --build $(SANITIZE_DIR)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure

# One five-minute game, lockstep, seed 1: the player against the stand-in emulator.
play: build
	$(BUILD_DIR)/arcade-sim --lockstep --seed 1 --player $(BUILD_DIR)/autoplayer \
		--player-log $(BUILD_DIR)/player.log

# Ten seeds for the player and both baselines: a table, and docs/evaluation.svg.
evaluate: build
	scripts/evaluate $(BUILD_DIR)

# One game against the stand-in emulator in real time, shown in the live monitor.
watch:
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	    echo "make watch: no display (DISPLAY and WAYLAND_DISPLAY are unset); 'make play' plays a game without one"; \
	else \
	    $(MAKE) --no-print-directory build && BUILD_DIR=$(BUILD_DIR) scripts/watch; \
	fi

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
