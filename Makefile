# The two commands a newcomer needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=
CI_FLAGS := $(if $(CI),-DBD_WERROR=ON,)

FUZZ_SECONDS ?= 60
# Seconds each fuzz target runs within `make test` (a smoke run; `make fuzz` runs longer).
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: run test deps build-release build-asan build-fuzz fuzz bench report clean

deps:
	@bash scripts/install-deps

build-release: deps
	@cmake --preset release $(CI_FLAGS) >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: deps
	@cmake --preset asan $(CI_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# libFuzzer targets, built with clang.
build-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	@bash scripts/fuzz $(FUZZ_SECONDS)

# Runs the game in a window; without a display it plays one match headless with the bot.
run: build-release
	@bash scripts/run-game $(ARGS)

test: build-release build-asan build-fuzz
	bash scripts/fuzz $(FUZZ_SMOKE_SECONDS)
	ctest --preset release -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build-release
	@for b in build/release/bin/bench_*; do echo "== $$b"; $$b; done

# Thousands of headless games by bots of several skills: build/report/index.html.
report: build-release
	@build/release/bin/bladeduel --report build/report

clean:
	rm -rf build
