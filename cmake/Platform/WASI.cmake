# What CMake needs to know of WASI, which it has no platform file for:
# a program is a module named .wasm, and the system is POSIX-like.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(UNIX 1)
