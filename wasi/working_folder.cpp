// The module's start-up under WASI: the program opens the names its
// user types, so a relative one must mean what it means at a shell, a
// name in the folder the program was started in.
//
// WASI has no working folder of a process: wasi-libc keeps its own,
// which starts at "/", and resolves a relative name against it, then
// looks it up among the folders the runtime preopened. A runtime that
// preopens its own folder as "." makes "plus.txt" work and every
// absolute name fail; one that preopens "/" makes absolute names work
// and relative ones fail. So the runtime preopens "/" and says where it was
// started in PWD, as a shell does, and this moves wasi-libc's working
// folder there before main runs. Where PWD is unset, or names no folder
// the runtime gave, nothing changes: relative names then go on to mean
// the runtime's "." preopen, if it made one.

#include <cstdlib>
#include <unistd.h>

namespace {

[[maybe_unused]] const bool started_in_pwd = [] {
    const char *folder = std::getenv("PWD");
    return folder != nullptr && folder[0] == '/' && chdir(folder) == 0;
}();

}  // namespace
