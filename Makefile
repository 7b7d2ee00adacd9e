# Front door: every target installs what is missing, configures and builds first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_FRAMES ?= 1000000
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The address every game that one target plays listens on and the player sends
# to: another loopback address (BIND=127.0.0.2) when another program holds UDP
# port 1979 on this one. make evaluate and make faults play there too, each game
# on a port the system gives it, so that they meet nothing else that plays there.
BIND ?= 127.0.0.1
export BIND

.PHONY: all deps configure build test test-sanitize bench fuzz soak play evaluate faults watch replay clean format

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

# Benchmarks, in a Release build: the cycle in process (bench/cyclebench.cpp),
# then a five-minute lockstep game for the round trip and the stand-in's speed.
bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) --target cycle-bench arcade-sim autoplayer
	$(BENCH_DIR)/cycle-bench
	$(BENCH_DIR)/arcade-sim --lockstep --quiet --seed 1 --bind $(BIND) --player $(BENCH_DIR)/autoplayer \
		--player-log $(BENCH_DIR)/player.log --json $(BENCH_DIR)/bench-game.json

# The cycle fuzzer (clang, ASan, UBSan) for FUZZ_SECONDS, from the checked-in
# seeds; what it finds goes to $(FUZZ_DIR)/, new inputs to $(FUZZ_DIR)/corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DAUTOPLAYER_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target cycle-fuzzer
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/cycle-fuzzer -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/ \
		$(FUZZ_DIR)/corpus tests/fuzz/corpus

# A million frames in lockstep; the summary shows the player's peak resident
# memory after the first minute and at the end.
soak: build
	$(BUILD_DIR)/arcade-sim --lockstep --quiet --seed 1 --frames $(SOAK_FRAMES) --bind $(BIND) \
		--player $(BUILD_DIR)/autoplayer --player-log $(BUILD_DIR)/soak-player.log \
		--json $(BUILD_DIR)/soak.json

# One five-minute game, lockstep, seed 1: the player against the stand-in emulator,
# a second for each answer, far above any, so that a busy machine does not change it.
# ENGINE=NAME plays it with that decision engine (autoplayer --list-engines),
# REVISION=2 against the machine's revision 2 (default 4); the same for watch,
# evaluate and faults.
play: build
	@BUILD_DIR=$(BUILD_DIR) scripts/play

# Ten seeds for the player with each of its engines, the oracle and both
# baselines, JOBS games at once (default the number of cores): a table, and the
# charts evaluation.svg and score-over-game.svg in $(BUILD_DIR)/evaluation/;
# DOCS=1 copies them into docs/ as well.
evaluate: build
	DOCS=$(DOCS) scripts/evaluate $(BUILD_DIR)

# The player through a faulty link: ten seeds clean and with each of the stand-in's
# link faults at 5 %, a table of score share, accuracy, lives lost and shots fired.
# PLAYER (default $(BUILD_DIR)/autoplayer), ENGINE and SEEDS choose another player,
# another of its engines and other games; JOBS games run at once (default the
# number of cores), on BIND.
faults: build
	scripts/faults $(BUILD_DIR)

# One game against the stand-in emulator in real time, shown in the live monitor;
# ENGINE=NAME plays it with that engine. Without a display that answers, one line
# that says so and a failure; without any display named, before a build.
watch:
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}$${QT_QPA_PLATFORM:-}" ]; then \
	    echo "make watch: cannot show the monitor window: no display (DISPLAY and WAYLAND_DISPLAY are unset); 'make play' plays a game without one" >&2; \
	    exit 1; \
	else \
	    $(MAKE) --no-print-directory build && BUILD_DIR=$(BUILD_DIR) scripts/watch; \
	fi

# A recording or death reel (REC=FILE, from FROM=N on) replayed in real time in
# the live monitor, by the engine that played it (ENGINE=NAME: by another);
# without a display, as for watch.
replay:
	@if [ -z "$(REC)" ]; then \
	    REC= scripts/replay; \
	elif [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}$${QT_QPA_PLATFORM:-}" ]; then \
	    BUILD_DIR=$(BUILD_DIR) REC="$(REC)" FROM="$(FROM)" scripts/replay; \
	else \
	    $(MAKE) --no-print-directory build && BUILD_DIR=$(BUILD_DIR) REC="$(REC)" FROM="$(FROM)" scripts/replay; \
	fi

# Every C++ file with the checked-in .clang-format (clang-format from install-deps).
format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(FUZZ_DIR)
