# The real build is CMake's (see CMakePresets.json); these are its
# everyday commands.

# Warnings fail the build in CI.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)
FUZZ_SECONDS ?= 60
# Where make install puts the program; DESTDIR is passed through. Both
# may hold blanks.
PREFIX ?= /usr/local
# The program-only build that make run and make install use.
PROGRAM_DIR ?= build-program
# What the last make install installed, for make uninstall; outside the
# build folders, so that make clean keeps it.
INSTALL_RECORD ?= .install-record

CONFIGURE = cmake -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) --preset

.PHONY: all configure build run install uninstall package setup test unit asan fuzz windows \
        libcxx install-check bench tidy clean

all: build

configure:
	$(CONFIGURE) release

# The program, its tests and its benchmarks.
build: configure
	cmake --build --preset release

# The program alone: nothing but a compiler and CMake is needed.
$(PROGRAM_DIR)/quarzel: FORCE
	$(CONFIGURE) program -B "$(PROGRAM_DIR)" "-DCMAKE_INSTALL_PREFIX=$(PREFIX)"
	cmake --build "$(PROGRAM_DIR)" --target quarzel

run: $(PROGRAM_DIR)/quarzel
	"./$(PROGRAM_DIR)/quarzel"

install: $(PROGRAM_DIR)/quarzel
	packaging/install.sh install "$(INSTALL_RECORD)" "$(PROGRAM_DIR)" "$(DESTDIR)" "$(PREFIX)"

# Removes what the last make install installed, wherever that was; a
# DESTDIR or PREFIX given here must be that install's own.
uninstall:
	packaging/install.sh uninstall "$(INSTALL_RECORD)" \
	  $(if $(filter command line environment,$(origin DESTDIR)),--destdir "$(DESTDIR)") \
	  $(if $(filter command line environment,$(origin PREFIX)),--prefix "$(PREFIX)")

# The .deb, the .rpm, the Linux .tar.gz and the Windows .zip, into dist/.
package:
	packaging/make_packages.py --out dist

# Installs what the tests need and the machine lacks (tests/packages.txt).
setup:
	tests/setup.sh

# Every test: the static checks, the optimised build with valgrind, the
# sanitizer build, a bounded run of each fuzz target, the Windows and
# libc++ programs, and the installed program and its packages. setup
# comes first, before anything is built.
test: setup
	$(MAKE) tidy unit asan fuzz windows libcxx install-check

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
	timeout 900 tests/install/check_install.sh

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
	rm -rf build build-program build-package build-package-windows build-asan build-fuzz build-windows \
	  build-libcxx dist

FORCE:
