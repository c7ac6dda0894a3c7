# Two commands: `make run` (build the program and start `kelbo r`, or `kelbo $(ARGS)`)
# and `make test` (build and run the tests).
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ARGS ?= r
# CMake's makefiles call make within make, and each level would name the
# folder it enters and leaves; the build's own lines say enough.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test test-sanitize test-tsan bench bench-baseline bench-program docs install clean

all: build

deps:
	@./scripts/ensure-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, not the tests and benchmarks: a first run comes quickly.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelbo
	@$(if $(filter /%,$(BUILD)),,./)$(BUILD)/kelbo $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELBO_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

# The speaker's thread and the batch mode's jobs under ThreadSanitizer: only
# the two test binaries that hold their tests are built, and only those run.
test-tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target toolkit_tests sim_tests runs_tests
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS) -R '^(BackendSpeaker|TuneWav|RunsBatchTest|BatchEndTest|GameBatchTest|LanesTest|GameLanesTest)[.]'

# The kelbo the program's benchmarks are measured against, once `make
# bench-baseline` has built it (without one, those lines say how to get one).
KELBO_BASELINE_BINARY ?= $(wildcard $(CURDIR)/build-baseline/kelbo)

bench: build
	@KELBO_BASELINE_BINARY='$(KELBO_BASELINE_BINARY)' ./$(BUILD)/bench/kelbo_bench --benchmark_min_time=0.5 --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

# The program against the kelbo of BASELINE (the commit before the batch
# played its runs in lanes), built into build-baseline/ from a temporary
# worktree: time and peak memory, started in turn, ours first.
BASELINE ?= e7badd5
bench-baseline: build
	@JOBS=$(JOBS) ./scripts/baseline-kelbo.sh '$(BASELINE)' '$(CURDIR)/build-baseline'
	@KELBO_BASELINE_BINARY='$(CURDIR)/build-baseline/kelbo' ./$(BUILD)/bench/kelbo_bench --benchmark_filter='^BM_RunsProgram' --benchmark_report_aggregates_only=true

bench-program: build
	@./$(BUILD)/bench/kelbo_program_bench ./$(BUILD)/kelbo 5

# Every picture the README shows, made again: the screens from their golden
# files, the batch's picture by the program (a test holds docs/ to them).
docs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelbo
	@python3 scripts/docs_pictures.py $(BUILD)/kelbo docs

install: build
	@cmake --install $(BUILD)

clean:
	@rm -rf $(BUILD) build-asan build-tsan build-baseline
