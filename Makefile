# The real build is CMake's (see CMakePresets.json); these are its
# everyday commands.

# Warnings fail the build in CI.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)
FUZZ_SECONDS ?= 60
# Where make install puts the program; DESTDIR is passed through.
PREFIX ?= /usr/local
# The program-only build that make run and make install use.
PROGRAM_DIR ?= build-program

CONFIGURE = cmake -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) --preset

.PHONY: all configure build run install uninstall test unit asan fuzz windows libcxx \
        install-check bench tidy clean

all: build

configure:
	$(CONFIGURE) release

# The program, its tests and its benchmarks.
build: configure
	cmake --build --preset release

# The program alone: nothing but a compiler and CMake is needed.
$(PROGRAM_DIR)/quarzel: FORCE
	$(CONFIGURE) program -B $(PROGRAM_DIR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(PROGRAM_DIR) --target quarzel

run: $(PROGRAM_DIR)/quarzel
	./$(PROGRAM_DIR)/quarzel

install: $(PROGRAM_DIR)/quarzel
	DESTDIR=$(DESTDIR) cmake --install $(PROGRAM_DIR)

# Removes what the last make install installed (give it the same DESTDIR).
uninstall:
	@test -f $(PROGRAM_DIR)/install_manifest.txt || { echo "nothing was installed from $(PROGRAM_DIR)"; exit 1; }
	while IFS= read -r file || [ -n "$$file" ]; do rm -f -- "$(DESTDIR)$$file"; done < $(PROGRAM_DIR)/install_manifest.txt

# Every test: the static checks, the optimised build with valgrind, the
# sanitizer build, a bounded run of each fuzz target, the Windows and
# libc++ programs, and the installed program and its packages.
test: tidy unit asan fuzz windows libcxx install-check

unit: build
	ctest --preset release

asan:
	$(CONFIGURE) asan
	cmake --build --preset asan
	ctest --preset asan

fuzz:
	$(CONFIGURE) fuzz -DQUARZEL_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz

# The Windows program, cross-compiled, with its end-to-end cases under wine.
windows:
	$(CONFIGURE) windows
	cmake --build --preset windows
	ctest --preset windows

# The program built with clang++ and libc++, with its end-to-end cases.
libcxx:
	$(CONFIGURE) libcxx
	cmake --build --preset libcxx
	ctest --preset libcxx

# Build and install the program without the test tools, run it, lint the
# manual page, uninstall it, and make and check both packages.
install-check:
	tests/install/check_install.sh

bench: build
	./build/bench/fill_display_bench
	python3 bench/session_bench.py build/quarzel

# Static checks of the program's sources (.clang-tidy), warnings as
# errors. clang-tidy counts the warnings it suppresses in system headers
# on its standard error; that count is shown only when a check fails.
tidy: configure
	@echo "clang-tidy src/*.cpp"
	@clang-tidy -p build --quiet --warnings-as-errors='*' src/*.cpp 2> build/clang-tidy.log \
	  || { cat build/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no findings"

clean:
	rm -rf build build-program build-package build-asan build-fuzz build-windows build-libcxx

FORCE:
