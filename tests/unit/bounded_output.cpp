// A bound on every file the unit tests write. The tests capture what the
// fill prints in a temporary file, so a fill that never stopped warning
// would fill the disk; past the bound the test process ends at once
// with a message instead.

#include <algorithm>
#include <csignal>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Far more than any test prints: the largest, a 100 x 100 fill that
// overflows from its bottom right corner, prints about 190 KB.
constexpr rlim_t OUTPUT_BOUND = 64 << 20;

void on_file_too_large(int)
{
    constexpr std::string_view message =
        "\nunit tests: a file grew past the 64 MiB bound, so a test printed without end\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
    _exit(1);
}

[[maybe_unused]] const bool bounded = [] {
    std::signal(SIGXFSZ, on_file_too_large);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? OUTPUT_BOUND : std::min(limit.rlim_max, OUTPUT_BOUND);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}();

}  // namespace
