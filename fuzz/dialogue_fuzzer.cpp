// Arbitrary bytes typed at the dialogue over a fixed small image. On any
// input the dialogue must end cleanly, and what it shows must make sense:
//
// - the output is the file-name prompt, the image, and then rounds of
//   point prompts, colour prompts and images, ending with "All done.\n"
//   at status 0 (the image always loads);
// - every image shown has the image's dimensions and row indexes;
// - a colour prompt shows a colour the image can hold;
// - between two images, either nothing changed, after a point outside
//   the image (colour -1), or exactly one whole four-connected region of
//   the prompted colour took one new colour from 0 to 9;
// - the image is far too small for the work stack to run full.
//
// The dialogue module is compiled into this target with its main renamed
// to quarzel_main.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_folder.h"

int quarzel_main();

namespace {

constexpr int ROWS = 8;
constexpr int COLS = 12;

// Digits, a blank, a '/' region and a large region of one colour.
constexpr char image[] = "8 12\n"
                         "000000111111\n"
                         "000011111111\n"
                         "0001111/1111\n"
                         "00111 111111\n"
                         "022111111333\n"
                         "022211113333\n"
                         "00222113//33\n"
                         "000222233/33\n";

constexpr std::string_view FILE_PROMPT = "Enter image file name :";
constexpr std::string_view POINT_PROMPT = "Enter the point at which the fill should start (x,y):";
constexpr std::string_view COLOR_PROMPT = "Pixel color is ";
constexpr std::string_view COLOR_PROMPT_END = ". Enter the new color: ";
constexpr std::string_view DIMENSIONS = "Dimensions: 8 x 12\n";
constexpr std::string_view DONE = "All done.\n";

const std::string image_path = scratch::file("image.txt");
const std::string input_path = scratch::file("typed.in");
const std::string output_path = scratch::file("shown.out");

std::string read_file(const std::string &path)
{
    std::string text;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
        text.append(chunk.data(), n);
    }
    std::fclose(file);
    return text;
}

[[noreturn]] void wrong(const std::string &what, const std::string &output)
{
    std::fprintf(stderr, "dialogue_fuzzer: %s\n--- output ---\n%s\n--- end ---\n", what.c_str(), output.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

using grid = std::array<std::array<int, COLS>, ROWS>;

// Every way a row's pixel text reads as COLS colours that the image can
// hold: its characters' values (0 to 9, -1 for '/', -16 for a blank) and
// the colours 0 to 9 a fill gives. "-16" reads as -16 or as -1 and 6.
void parse_pixels(std::string_view text, std::vector<int> &so_far, std::vector<std::vector<int>> &found)
{
    if (found.size() > 16) {
        return;  // enough to choose from
    }
    if (text.empty()) {
        if (so_far.size() == COLS) {
            found.push_back(so_far);
        }
        return;
    }
    if (so_far.size() == COLS) {
        return;
    }
    auto take = [&](int value, std::size_t length) {
        so_far.push_back(value);
        parse_pixels(text.substr(length), so_far, found);
        so_far.pop_back();
    };
    if (text[0] >= '0' && text[0] <= '9') {
        take(text[0] - '0', 1);
    } else if (text.substr(0, 3) == "-16") {
        take(-16, 3);
        take(-1, 2);
    } else if (text.substr(0, 2) == "-1") {
        take(-1, 2);
    }
}

// Read one image at the start of out; give the readings of each row.
std::optional<std::vector<std::vector<std::vector<int>>>> parse_image(std::string_view &out)
{
    if (out.substr(0, DIMENSIONS.size()) != DIMENSIONS) {
        return std::nullopt;
    }
    out.remove_prefix(DIMENSIONS.size());
    std::vector<std::vector<std::vector<int>>> rows;
    for (int row = 0; row < ROWS; ++row) {
        std::array<char, 8> index{};
        std::snprintf(index.data(), index.size(), "%3d", row);
        const std::size_t end = out.find('\n');
        if (out.substr(0, 3) != index.data() || end == std::string_view::npos) {
            return std::nullopt;
        }
        std::vector<int> so_far;
        std::vector<std::vector<int>> readings;
        parse_pixels(out.substr(3, end - 3), so_far, readings);
        if (readings.empty()) {
            return std::nullopt;
        }
        rows.push_back(readings);
        out.remove_prefix(end + 1);
    }
    return rows;
}

// The whole grids an image's row readings allow, a few at the most.
std::vector<grid> grids_of(const std::vector<std::vector<std::vector<int>>> &rows)
{
    std::vector<grid> grids(1);
    for (int row = 0; row < ROWS; ++row) {
        std::vector<grid> next;
        for (const grid &g : grids) {
            for (const auto &reading : rows[row]) {
                grid with = g;
                std::copy(reading.begin(), reading.end(), with[row].begin());
                next.push_back(with);
            }
        }
        grids = next.size() > 64 ? std::vector<grid>(next.begin(), next.begin() + 64) : next;
    }
    return grids;
}

// Whether after is before with nothing changed and old_color -1, or with
// exactly one whole four-connected region of old_color recoloured with
// one colour from 0 to 9.
bool is_one_fill(const grid &before, const grid &after, int old_color)
{
    std::vector<std::pair<int, int>> changed;
    for (int x = 0; x < ROWS; ++x) {
        for (int y = 0; y < COLS; ++y) {
            if (before[x][y] != after[x][y]) {
                changed.emplace_back(x, y);
            }
        }
    }
    if (changed.empty()) {
        return old_color == -1;
    }
    const int new_color = after[changed[0].first][changed[0].second];
    if (new_color < 0 || new_color > 9 || new_color == old_color) {
        return false;
    }
    // The region of the first changed pixel in before, found anew.
    std::array<std::array<bool, COLS>, ROWS> in{};
    std::vector<std::pair<int, int>> next{changed[0]};
    in[changed[0].first][changed[0].second] = true;
    std::size_t size = 0;
    while (!next.empty()) {
        const auto [x, y] = next.back();
        next.pop_back();
        ++size;
        if (before[x][y] != old_color || after[x][y] != new_color) {
            return false;
        }
        const std::array<std::pair<int, int>, 4> around{{{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}}};
        for (const auto &[ax, ay] : around) {
            if (ax >= 0 && ax < ROWS && ay >= 0 && ay < COLS && !in[ax][ay] && before[ax][ay] == old_color) {
                in[ax][ay] = true;
                next.emplace_back(ax, ay);
            }
        }
    }
    return size == changed.size();
}

bool any_one_fill(const std::vector<grid> &before, const std::vector<grid> &after, int old_color)
{
    for (const grid &b : before) {
        for (const grid &a : after) {
            if (is_one_fill(b, a, old_color)) {
                return true;
            }
        }
    }
    return false;
}

bool take(std::string_view &out, std::string_view text)
{
    if (out.substr(0, text.size()) != text) {
        return false;
    }
    out.remove_prefix(text.size());
    return true;
}

// Read a colour prompt at the start of out; give its colour.
std::optional<int> take_color_prompt(std::string_view &out)
{
    std::string_view rest = out;
    if (!take(rest, COLOR_PROMPT)) {
        return std::nullopt;
    }
    const std::size_t end = rest.find(COLOR_PROMPT_END);
    if (end == std::string_view::npos || end == 0 || end > 3) {
        return std::nullopt;
    }
    const std::string number(rest.substr(0, end));
    char *stop = nullptr;
    const long color = std::strtol(number.c_str(), &stop, 10);
    if (*stop != '\0' || !(color == -16 || (color >= -1 && color <= 9))) {
        return std::nullopt;
    }
    rest.remove_prefix(end + COLOR_PROMPT_END.size());
    out = rest;
    return static_cast<int>(color);
}

void check_output(const std::string &output, int status)
{
    if (status != 0) {
        wrong("exit status " + std::to_string(status) + ", but the image loads", output);
    }
    std::string_view out = output;
    if (!take(out, FILE_PROMPT)) {
        wrong("the output does not begin with the file-name prompt", output);
    }
    auto shown = parse_image(out);
    if (!shown) {
        wrong("the image does not follow the file-name prompt", output);
    }
    std::vector<grid> current = grids_of(*shown);
    for (;;) {
        if (!take(out, POINT_PROMPT)) {
            wrong("no point prompt after an image", output);
        }
        while (take(out, POINT_PROMPT)) {
        }
        std::optional<int> color;
        for (std::optional<int> again; (again = take_color_prompt(out));) {
            if (color && *again != *color) {
                wrong("a repeated colour prompt shows another colour", output);
            }
            color = again;
        }
        if (out == DONE) {
            return;
        }
        if (!color) {
            wrong("neither a colour prompt nor the end after a point prompt", output);
        }
        shown = parse_image(out);
        if (!shown) {
            wrong("no image, or a malformed one, after a colour was accepted", output);
        }
        std::vector<grid> next = grids_of(*shown);
        if (!any_one_fill(current, next, *color)) {
            wrong("the image changed other than by one whole region of colour " + std::to_string(*color), output);
        }
        current = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return scratch::write_file(image_path, image, sizeof image - 1, "wb") ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The user names the image first; the fuzzer types the rest.
    const std::string name = image_path + "\n";
    if (!scratch::write_file(input_path, name.data(), name.size(), "wb") ||
        !scratch::write_file(input_path, data, size, "ab") ||
        std::freopen(input_path.c_str(), "rb", stdin) == nullptr ||
        std::freopen(output_path.c_str(), "wb", stdout) == nullptr) {
        return 0;
    }
    const int status = quarzel_main();
    std::fflush(stdout);
    check_output(read_file(output_path), status);
    return 0;
}
