// Arbitrary bytes typed at the dialogue over a fixed small image: the
// dialogue must end, with "All done.", on any input.
//
// The dialogue module is compiled into this target with its main renamed
// to quarzel_main.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

int quarzel_main();

namespace {

// Digits, a blank, a '/' region and a large region of one colour.
constexpr char image[] =
    "8 12\n"
    "000000111111\n"
    "000011111111\n"
    "0001111/1111\n"
    "00111 111111\n"
    "022111111333\n"
    "022211113333\n"
    "00222113//33\n"
    "000222233/33\n";

const std::string stem = "/tmp/quarzel_dialogue_fuzz_" + std::to_string(getpid());
const std::string image_path = stem + ".txt";
const std::string input_path = stem + ".in";

bool write_file(const std::string &path, const void *data, std::size_t size, const char *mode)
{
    std::FILE *file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!write_file(image_path, image, sizeof image - 1, "wb")) {
        return 1;
    }
    return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The user names the image first; the fuzzer types the rest.
    const std::string name = image_path + "\n";
    if (!write_file(input_path, name.data(), name.size(), "wb") ||
        !write_file(input_path, data, size, "ab") || std::freopen(input_path.c_str(), "rb", stdin) == nullptr) {
        return 0;
    }
    if (quarzel_main() != 0) {
        __builtin_trap();  // the image is fixed and loads, so only status 0 is right
    }
    std::fflush(stdout);
    return 0;
}
