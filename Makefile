# The two commands a newcomer needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=
CI_FLAGS := $(if $(CI),-DBD_WERROR=ON,)

.PHONY: run test deps build-release build-asan bench report clean

deps:
	@bash scripts/install-deps

build-release: deps
	@cmake --preset release $(CI_FLAGS) >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: deps
	@cmake --preset asan $(CI_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# Runs the game in a window; without a display it plays one match headless with the bot.
run: build-release
	@bash scripts/run-game $(ARGS)

test: build-release build-asan
	ctest --preset release -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build-release
	@for b in build/release/bin/bench_*; do echo "== $$b"; $$b; done

# Thousands of headless games by bots of several skills: build/report/index.html.
report: build-release
	@build/release/bin/bladeduel --report build/report

clean:
	rm -rf build
