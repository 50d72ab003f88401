# Cross-compiling the program to WebAssembly for WASI (preview 1) with
# Debian's clang and lld, against Debian's wasi-libc and libc++ for
# wasm32 (wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32). The module runs under any WASI runtime;
# the end-to-end cases run it under Node (wasi/quarzel-node.mjs).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake has no platform file for WASI of its own: Platform/WASI.cmake.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
# The program throws nothing, and wasm32's libc++ is built without
# exceptions.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# The C library's debugging sections would be most of the module, and
# name the folder it was built in. The call stack is 1 MiB rather than
# lld's 64 KiB, which the fill's work stack (40 KB here) nearly fills;
# and it lies below the module's data, so that running past its end
# traps at address 0 instead of overwriting the image.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--strip-debug -Wl,-z,stack-size=1048576 -Wl,--stack-first")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
