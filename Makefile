# The front door: `make demo` and `make test` set up everything they need.
JOBS    ?= $(shell nproc)
RELEASE := build/release
SANITIZED := build/sanitize
GENERATOR := -G Ninja

.PHONY: all deps release sanitize demo test bench fuzz install clean

all: release

deps:
	@scripts/install-deps

release: deps
	@cmake -S . -B $(RELEASE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DBUILD_VIEWER=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

sanitize: deps
	@cmake -S . -B $(SANITIZED) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_VIEWER=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
	@cmake --build $(SANITIZED) -j $(JOBS)

demo: release
	@scripts/demo $(RELEASE)

test: release sanitize
	@ctest --test-dir $(RELEASE) --output-on-failure -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZED) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@bench/run build/bench

fuzz: deps
	@FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) scripts/fuzz

install: release
	@cmake --install $(RELEASE) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf build
