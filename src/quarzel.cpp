// The console dialogue: load the image the user names, then fill the
// regions the user points at until the pair -1,-1 ends the run.

#include <array>
#include <climits>
#include <cstdio>
#include <string>

#include "image.h"
#include "img_stck.h"

namespace {

// The longest name the system guarantees it can open; a longer one is a
// load failure without being kept whole.
constexpr std::size_t MAX_NAME = FILENAME_MAX - 1;

constexpr int MIN_COLOR = 0;
constexpr int MAX_COLOR = 9;

// Prompts, images and the fill's messages collect here until the program
// waits for an answer.
std::array<char, 1 << 16> output_buffer;

enum class input { read, bad, ended };

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Everything written so far must be on the screen before the program
// waits for the user's answer.
void await_answer()
{
    std::fflush(stdout);
}

// Skip white space and give the first other character, or EOF.
int skip_space()
{
    int c = std::getc(stdin);
    while (is_space(c)) {
        c = std::getc(stdin);
    }
    return c;
}

// Read one word, as "%s" does, into name. A word that cannot name a file,
// being too long or holding a NUL, is read to its end and left empty, so
// that no other file than the one typed is ever opened.
input read_word(std::string &name)
{
    await_answer();
    int c = skip_space();
    if (c == EOF) {
        return input::ended;
    }
    bool usable = true;
    for (; c != EOF && !is_space(c); c = std::getc(stdin)) {
        if (c == '\0' || name.size() == MAX_NAME) {
            usable = false;
        } else {
            name.push_back(static_cast<char>(c));
        }
    }
    if (c != EOF) {
        std::ungetc(c, stdin);
    }
    if (!usable) {
        name.clear();
    }
    return input::read;
}

// Read a decimal int as "%d" does: white space, an optional sign and at
// least one digit. A number that does not fit in an int is bad input.
input read_int(int &value)
{
    int c = skip_space();
    if (c == EOF) {
        return input::ended;
    }
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        c = std::getc(stdin);
    }
    if (!is_digit(c)) {
        if (c == EOF) {
            return input::ended;
        }
        std::ungetc(c, stdin);
        return input::bad;
    }
    // The magnitude of INT_MIN is one more than INT_MAX.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    bool fits = true;
    for (; is_digit(c); c = std::getc(stdin)) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            fits = false;
            magnitude = limit;
        }
    }
    if (c != EOF) {
        std::ungetc(c, stdin);
    }
    if (!fits) {
        return input::bad;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return input::read;
}

// Read "%d,%d": the comma follows the first number directly.
input read_point(int &x, int &y)
{
    await_answer();
    int first = 0;
    input result = read_int(first);
    if (result != input::read) {
        return result;
    }
    const int c = std::getc(stdin);
    if (c == EOF) {
        return input::ended;
    }
    if (c != ',') {
        std::ungetc(c, stdin);
        return input::bad;
    }
    int second = 0;
    result = read_int(second);
    if (result == input::read) {
        x = first;
        y = second;
    }
    return result;
}

input read_color(int &color)
{
    await_answer();
    return read_int(color);
}

// Drop the rest of the current input line, the newline included.
// Returns input::ended when the input ends first.
input skip_line()
{
    int c = std::getc(stdin);
    while (c != EOF && c != '\n') {
        c = std::getc(stdin);
    }
    return c == EOF ? input::ended : input::read;
}

// Ask for a start point until one is typed. Returns false when the input
// has ended.
bool ask_point(int &x, int &y)
{
    for (;;) {
        std::fputs("Enter the point at which the fill should start (x,y):", stdout);
        const input result = read_point(x, y);
        if (result == input::read) {
            return true;
        }
        if (result == input::ended || skip_line() == input::ended) {
            return false;
        }
    }
}

// Ask for a new colour until one from MIN_COLOR to MAX_COLOR other than
// old_color is typed. Returns false when the input has ended.
bool ask_color(int old_color, int &new_color)
{
    for (;;) {
        std::printf("Pixel color is %d. Enter the new color: ", old_color);
        const input result = read_color(new_color);
        if (result == input::read) {
            if (new_color != old_color && new_color >= MIN_COLOR && new_color <= MAX_COLOR) {
                return true;
            }
            continue;
        }
        if (result == input::ended || skip_line() == input::ended) {
            return false;
        }
    }
}

}  // namespace

int main()
{
    std::setvbuf(stdout, output_buffer.data(), _IOFBF, output_buffer.size());

    std::string filename;
    std::fputs("Enter image file name :", stdout);
    if (read_word(filename) != input::read || init_image(filename.c_str()) == -1) {
        std::fputs("Error initializing the image.\n", stdout);
        return 1;
    }

    int x = 0;
    int y = 0;
    int old_color = 0;
    int new_color = 0;
    for (;;) {
        display_image();
        if (!ask_point(x, y) || (x == -1 && y == -1)) {
            break;
        }
        old_color = read_pixel(x, y);
        if (!ask_color(old_color, new_color)) {
            break;
        }
        fill(x, y, old_color, new_color);
    }
    std::fputs("All done.\n", stdout);
    return 0;
}
