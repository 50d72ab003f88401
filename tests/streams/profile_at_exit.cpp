// Loaded into the coverage build's program by the stream tests: the
// profile runtime writes its counts when the program exits, and under the
// tests' small file size limit that write would fail, leave the counts
// cut short, and say so on the standard error stream. This writes them
// first, with the limit lifted for that write alone, so that such a run
// counts its lines and its streams see nothing of it.

#include <cstdlib>

#include <dlfcn.h>
#include <sys/resource.h>

extern "C" void __gcov_dump();  // the profile runtime's own, exported by the coverage build

namespace {

using main_function = int (*)(int, char **, char **);
main_function program_main = nullptr;

void write_counts_without_the_size_limit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit lifted = limit;
    lifted.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &lifted);
    __gcov_dump();  // after which the runtime's own write at exit does nothing
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The runtime registers its write at exit while the program starts up, so
// a handler registered once main is called runs before it.
int main_that_writes_the_counts_first(int argc, char **argv, char **environment)
{
    std::atexit(write_counts_without_the_size_limit);
    return program_main(argc, argv, environment);
}

}  // namespace

// glibc's start of every program, which calls its main.
extern "C" int __libc_start_main(main_function main, int argc, char **argv, void (*init)(), void (*fini)(),
                                 void (*rtld_fini)(), void *stack_end)
{
    using start_function = int (*)(main_function, int, char **, void (*)(), void (*)(), void (*)(), void *);
    program_main = main;
    const auto start = reinterpret_cast<start_function>(dlsym(RTLD_NEXT, "__libc_start_main"));
    return start(main_that_writes_the_counts_first, argc, argv, init, fini, rtld_fini, stack_end);
}
