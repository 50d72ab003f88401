# The real build is CMake's (CMakePresets.json): every preset builds in
# build/<preset>, and each target below that configures, builds and tests
# one runs its workflow preset. Warnings fail the build where CI=true.

FUZZ_SECONDS ?= 60
export FUZZ_SECONDS
# Where make install puts the program, an absolute path; DESTDIR is
# passed through. Both are taken as typed, blanks, quotes, $ and line
# ends included: make never expands them nor writes them into a recipe,
# but hands them to the recipe through its environment, as the literal
# values below. A '..' in either is read as a shell's cd reads it, by
# the name (realpath -ms), by make install and make uninstall alike.
PREFIX ?= /usr/local

# Kept out of the recipes' environment, where make would expand them.
unexport PREFIX DESTDIR
install uninstall: export LITERAL_PREFIX := $(value PREFIX)
install uninstall: export LITERAL_DESTDIR := $(value DESTDIR)
# The program-only build of make run and make install.
PROGRAM = build/program/quarzel

.PHONY: all build run install uninstall dist distcheck package setup test test-in-turn check asan fuzz windows arm64 \
        wasm web libcxx coverage install-check bench tidy clean distclean

# Plain make: the program alone, which needs only a compiler, CMake and
# Ninja.
all: $(PROGRAM)
	@echo "The program is $(PROGRAM); make run starts it, make install installs it."

# The optimised program with all its tests and benchmarks, built.
build:
	cmake --preset release
	cmake --build --preset release

$(PROGRAM): FORCE
	cmake --workflow --preset program

run: $(PROGRAM)
	./$(PROGRAM)

# Installs what make built, with CMake's own install, and never builds:
# under sudo, a build here would leave root's files in the user's build
# tree. CMake's install writes its list of what it installed,
# install_manifest.txt, into the build tree, root's file after a sudo
# make install: it goes, as make uninstall needs no record. The umask
# gives the folders that CMake makes on the way their usual modes. CMake
# removes each file before it copies it, so two installs into one place
# at once would remove each other's copies: the lock on the build folder
# (flock, which writes nothing) lets one install from it run at a time.
install:
	@case $$LITERAL_PREFIX in /*) ;; *) printf 'make install: PREFIX (%s) is no absolute path; give one, as %s\n' \
	  "$$LITERAL_PREFIX" "PREFIX=$$HOME/.local" >&2; exit 1 ;; esac
	@[ -x $(PROGRAM) ] && [ -f build/program/cmake_install.cmake ] || \
	  { echo "make install: nothing is built in build/program; run make first" >&2; exit 1; }
	prefix=$$LITERAL_PREFIX destdir=$$LITERAL_DESTDIR; \
	  case /$$prefix/ in */../*) prefix=$$(realpath -ms -- "$$prefix") ;; esac; \
	  case /$$destdir/ in */../*) destdir=$$(realpath -ms -- "$$destdir") ;; esac; \
	  umask 022 && status=0 && DESTDIR=$$destdir \
	  flock build/program cmake --install build/program --prefix "$$prefix" || status=$$?; \
	  rm -f build/program/install_manifest.txt; exit $$status

# Removes, below DESTDIR and PREFIX, what the build installs there
# (packaging/uninstall.sh says how); a sudo make install takes a sudo
# make uninstall.
uninstall:
	DESTDIR="$$LITERAL_DESTDIR" packaging/uninstall.sh build/program "$$LITERAL_PREFIX"

# The source release, dist/quarzel-VERSION.tar.gz (packaging/dist.sh).
dist:
	packaging/dist.sh dist

# The source release unpacked, read-only, built out of tree, tested,
# installed and uninstalled (as GNU's distcheck does).
distcheck:
	packaging/distcheck.sh

# The source release, every package built from it (the .debs, the .rpm,
# the Linux tarballs, the Windows .zip, the WebAssembly module and the
# page), and SHA256SUMS, into dist/ (packaging/package.sh).
package:
	packaging/package.sh dist

# Installs what the tests need and the machine lacks (tests/packages.txt,
# then web/package-lock.json's npm packages).
setup:
	tests/setup.sh

# Every test: the static checks, the optimised build with valgrind, the
# sanitizer build, a bounded run of each fuzz target, the Windows, ARM64,
# WebAssembly and libc++ programs, the page in a browser, the coverage of
# the program's lines and branches, and the installed program and its
# packages. setup comes first, before anything is built. Then the steps
# that cannot use every core run at once, each beside the others:
# install-check, whose packaging tools use a core or two each; fuzz,
# which runs for its fixed FUZZ_SECONDS on two; and web, whose browser
# tests run one at a time. The other steps, each of which builds with
# every core, run one after another (tidy and check configure the same
# build folder). No two of these four share a build folder. make's
# --output-sync keeps each step's output together and shows it when the
# step ends. Every step runs even when one fails (make -k, and the
# loop), and make test then fails.
IN_TURN = tidy check asan windows arm64 wasm libcxx coverage
test: setup
	$(MAKE) -k -j4 --output-sync=target install-check fuzz web test-in-turn

test-in-turn:
	@status=0; for step in $(IN_TURN); do $(MAKE) $$step || status=1; done; exit $$status

# The optimised build (the release preset) and every test it runs, as
# GNU's make check runs a package's tests.
check:
	cmake --workflow --preset release

# Each of these is one preset's workflow (CMakePresets.json says what
# each builds and runs):
# asan      the same under AddressSanitizer and UndefinedBehaviorSanitizer;
# fuzz      each libFuzzer target for FUZZ_SECONDS;
# windows   the Windows program, cross-compiled, its cases under wine;
# arm64     the Linux ARM64 program, its cases under qemu-aarch64;
# wasm      the WebAssembly module, build/wasm/quarzel.wasm, its cases
#           under Node's WASI;
# web       the page, build/web/quarzel.html, in headless Chromium;
# libcxx    the program built with clang++ and libc++, and its cases.
asan fuzz windows arm64 wasm web libcxx:
	cmake --workflow --preset $@

# Every test that can run in a build that counts what the program runs
# (gcc's --coverage), then the line and branch coverage of src/ (gcovr.cfg),
# per file and in total, and an HTML report, build/coverage/coverage.html.
# Below 100 % of either it fails: a line or branch that no test can reach
# is marked so in the source, with the reason beside it. Each run builds
# afresh, so that no count or note of an earlier build, nor of an object
# that no target has any more, is read.
coverage:
	rm -rf build/coverage
	cmake --workflow --preset coverage
	gcovr
	gcovr --branches
	gcovr --html-details build/coverage/coverage.html --print-summary --fail-under-line 100 --fail-under-branch 100

# Install, run and uninstall the program without the test tools and lint
# the manual page; make the packages once and check them as a user and a
# distribution would; make them again elsewhere and compare; follow the
# README's check of a download, as another user; stop make package as a
# terminal would and break its compile; try make dist, make package's
# refusals and a full disk, and the install, uninstall and setup tools,
# as a careless or hostile user would; make the packages under
# reprotest; and distcheck. Each is a test of the install-check preset,
# with its time limit there (tests/install/CMakeLists.txt).
install-check:
	cmake --workflow --preset install-check

bench: build
	cmake --preset wasm
	cmake --build --preset wasm
	cmake --preset web
	cmake --build --preset web
	./build/release/bench/fill_display_bench
	python3 -m bench.session_bench build/release/quarzel --against build/release/bench/quarzel_one_function \
	  --wasm build/wasm/quarzel.wasm
	node bench/page_bench.mjs build/web/quarzel.html "$$(command -v chromium)" build/web/web/npm/node_modules
	node bench/replay_bench.mjs build/web/quarzel.html "$$(command -v chromium)" build/web/web/npm/node_modules
	node bench/queue_bench.mjs build/web/quarzel.html "$$(command -v chromium)" build/web/web/npm/node_modules

# The linters, every warning an error: clang-tidy over the program's
# sources (.clang-tidy), clang-format's layout (.clang-format) over every
# C++ file, shellcheck over every shell script, and flake8 (.flake8) over
# every Python file. clang-tidy counts the warnings it suppresses in
# system headers on its standard error; that count is shown only when a
# check fails.
CXX_FILES = $(wildcard src/*.cpp src/*.h tests/*.h tests/unit/*.cpp tests/unit/*.h tests/streams/*.cpp \
                       fuzz/*.cpp bench/*.cpp wasi/*.cpp web/*.cpp)
SHELL_SCRIPTS = .ci/run $(wildcard packaging/*.sh tests/*.sh tests/*/*.sh)
tidy:
	cmake --preset release > /dev/null
	@echo "clang-tidy src/*.cpp"
	@clang-tidy -p build/release --quiet --warnings-as-errors='*' src/*.cpp 2> build/release/clang-tidy.log \
	  || { cat build/release/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no findings"
	clang-format --dry-run --Werror $(CXX_FILES)
	@echo "clang-format: every C++ file as .clang-format lays it out"
	shellcheck -x $(SHELL_SCRIPTS)
	@echo "shellcheck: no findings"
	flake8 --extend-exclude=build,dist .
	@echo "flake8: no findings"

# The build alone: dist/ may hold a finished release and the user's files.
clean:
	rm -rf build

# The build, and what make dist and make package put in dist/ (the files
# SHA256SUMS lists, and SHA256SUMS); dist/ goes if nothing else is left.
distclean: clean
	@if [ -f dist/SHA256SUMS ]; then sed -n 's|^[0-9a-f]\{64\}  \(quarzel[^/]*\)$$|\1|p' dist/SHA256SUMS | \
	  while IFS= read -r file; do rm -fv -- "dist/$$file"; done; fi
	rm -fv -- dist/SHA256SUMS "dist/quarzel-$$(cat VERSION).tar.gz"
	if [ -d dist ]; then rmdir --ignore-fail-on-non-empty dist; fi

FORCE:
