# The real build is CMake's (see CMakePresets.json); these are its
# everyday commands.

# Warnings fail the build in CI.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)
FUZZ_SECONDS ?= 60

.PHONY: all configure build run test unit asan fuzz bench tidy clean

all: build

configure:
	cmake --preset release -DQUARZEL_WERROR=$(WERROR)

# The program, its tests and its benchmarks.
build: configure
	cmake --build --preset release

run: configure
	cmake --build --preset release --target quarzel
	./build/quarzel

# Every test: the static checks, the optimised build with valgrind,
# the sanitizer build and a bounded run of each fuzz target.
test: tidy unit asan fuzz

unit: build
	ctest --preset release

asan:
	cmake --preset asan -DQUARZEL_WERROR=$(WERROR)
	cmake --build --preset asan
	ctest --preset asan

fuzz:
	cmake --preset fuzz -DQUARZEL_WERROR=$(WERROR) -DQUARZEL_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz

bench: build
	./build/bench/fill_display_bench
	python3 bench/session_bench.py build/quarzel

# Static checks of the program's sources (.clang-tidy), warnings as errors.
tidy: configure
	clang-tidy -p build --quiet --warnings-as-errors='*' src/*.cpp

clean:
	rm -rf build build-asan build-fuzz
