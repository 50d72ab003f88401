// The console dialogue: load the image the user names, then fill the
// regions the user points at until the pair -1,-1 ends the run.

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "image.h"
#include "img_stck.h"

namespace {

// The longest name the system guarantees it can open; a longer one is a
// load failure without being kept whole.
constexpr std::size_t MAX_NAME = FILENAME_MAX - 1;

constexpr int MIN_COLOR = 0;
constexpr int MAX_COLOR = 9;

// Prompts, images and the fill's messages collect here. The stream writes
// them out when the buffer is full, and the dialogue whenever it is about
// to wait for an answer.
std::array<char, 1 << 16> output_buffer;

// What asking for an answer gave: the answer, one of the wrong form, the
// end of the input, or a failure of standard input or of standard
// output; on the failures errno tells why.
enum class answer { read, bad, ended, read_failed, write_failed };

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// What a character of EOF from standard input means: its end, or a read
// that failed, which must never pass for the end.
answer end_of_input()
{
    return std::ferror(stdin) != 0 ? answer::read_failed : answer::ended;
}

// Write out everything standard output holds: before each answer is
// read, so that its prompt is on the screen, and at the end. Returns
// false when any of it could not be written, now or at any time before:
// a write that failed while the buffer ran over, as a fill's many
// warnings make it do, is not undone by a flush that succeeds.
bool flush_output()
{
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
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

// A file name as typed, with room for its terminator.
using file_name = std::array<char, MAX_NAME + 1>;

// Read one word, as "%s" does, into name. A word that cannot name a file,
// being too long or holding a NUL, is read to its end and left empty, so
// that no other file than the one typed is ever opened.
answer read_word(file_name &name)
{
    int c = skip_space();
    if (c == EOF) {
        return end_of_input();
    }
    std::size_t length = 0;
    bool usable = true;
    for (; c != EOF && !is_space(c); c = std::getc(stdin)) {
        if (c == '\0' || length == MAX_NAME) {
            usable = false;
        } else {
            name[length++] = static_cast<char>(c);
        }
    }
    if (c != EOF) {
        std::ungetc(c, stdin);
    } else if (end_of_input() == answer::read_failed) {
        return answer::read_failed;
    }
    name[usable ? length : 0] = '\0';
    return answer::read;
}

// Read a decimal int as "%d" does: white space, an optional sign and at
// least one digit. A number that does not fit in an int is bad input.
answer read_int(int &value)
{
    int c = skip_space();
    if (c == EOF) {
        return end_of_input();
    }
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        c = std::getc(stdin);
    }
    if (!is_digit(c)) {
        if (c == EOF) {
            return end_of_input();
        }
        std::ungetc(c, stdin);
        return answer::bad;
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
    } else if (end_of_input() == answer::read_failed) {
        return answer::read_failed;
    }
    if (!fits) {
        return answer::bad;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return answer::read;
}

// Read "%d,%d": the comma follows the first number directly.
answer read_point(int &x, int &y)
{
    int first = 0;
    answer result = read_int(first);
    if (result != answer::read) {
        return result;
    }
    const int c = std::getc(stdin);
    if (c == EOF) {
        return end_of_input();
    }
    if (c != ',') {
        std::ungetc(c, stdin);
        return answer::bad;
    }
    int second = 0;
    result = read_int(second);
    if (result == answer::read) {
        x = first;
        y = second;
    }
    return result;
}

// Drop the rest of the current input line, its line end included. A
// line ends at a LF or at a CR, so that answers typed with CR alone go
// on after a bad one as answers typed with LF do. The LF of a CR LF pair
// is left for the next read, which skips it as white space; looking for
// it here would wait at a terminal for a key that may never come.
answer skip_line()
{
    int c = std::getc(stdin);
    while (c != EOF && c != '\n' && c != '\r') {
        c = std::getc(stdin);
    }
    return c == EOF ? end_of_input() : answer::read;
}

// Ask for a start point until one is typed. Returns answer::read then,
// or why no point came.
answer ask_point(int &x, int &y)
{
    for (;;) {
        std::fputs("Enter the point at which the fill should start (x,y):", stdout);
        if (!flush_output()) {
            return answer::write_failed;
        }
        const answer result = read_point(x, y);
        if (result != answer::bad) {
            return result;
        }
        const answer skipped = skip_line();
        if (skipped != answer::read) {
            return skipped;
        }
    }
}

// Ask for a new colour until one from MIN_COLOR to MAX_COLOR other than
// old_color is typed. Returns answer::read then, or why no colour came.
answer ask_color(int old_color, int &new_color)
{
    for (;;) {
        std::printf("Pixel color is %d. Enter the new color: ", old_color);
        if (!flush_output()) {
            return answer::write_failed;
        }
        const answer result = read_int(new_color);
        if (result == answer::read) {
            if (new_color != old_color && new_color >= MIN_COLOR && new_color <= MAX_COLOR) {
                return answer::read;
            }
            continue;
        }
        if (result != answer::bad) {
            return result;
        }
        const answer skipped = skip_line();
        if (skipped != answer::read) {
            return skipped;
        }
    }
}

void report(const char *what, int reason)
{
    if (reason != 0) {
        std::fprintf(stderr, "quarzel: %s: %s\n", what, std::strerror(reason));
    } else {
        std::fprintf(stderr, "quarzel: %s\n", what);
    }
}

// End the run with status, once standard output is written out: a write
// that failed then or at any time before, to standard output or to
// standard error, makes the run a failure, whatever status it would have
// ended with. The reason for a failed write to standard error could only
// be written there, so none is. Returns the status to end with.
int end_run(int status)
{
    if (!flush_output()) {
        report("write error", errno);
        return 1;
    }
    if (std::ferror(stderr) != 0) {
        return 1;
    }
    return status;
}

// End the run at once on a failed read of standard input or write of
// standard output, reporting it; errno tells why. Returns the status.
int end_run_on_failure(answer failure)
{
    const int reason = errno;
    if (failure == answer::write_failed) {
        report("write error", reason);
        return 1;
    }
    report("read error", reason);
    return end_run(1);
}

bool is_stream_failure(answer result)
{
    return result == answer::read_failed || result == answer::write_failed;
}

}  // namespace

int main()
{
    std::setvbuf(stdout, output_buffer.data(), _IOFBF, output_buffer.size());

    file_name filename{};
    std::fputs("Enter image file name :", stdout);
    const answer named = flush_output() ? read_word(filename) : answer::write_failed;
    if (is_stream_failure(named)) {
        return end_run_on_failure(named);
    }
    if (named != answer::read || init_image(filename.data()) == LOAD_FAILED) {
        std::fputs("Error initializing the image.\n", stdout);
        return end_run(1);
    }

    int x = 0;
    int y = 0;
    int old_color = 0;
    int new_color = 0;
    for (;;) {
        display_image();
        answer result = ask_point(x, y);
        if (result == answer::read && x == -1 && y == -1) {
            break;
        }
        if (result == answer::read) {
            old_color = read_pixel(x, y);
            result = ask_color(old_color, new_color);
        }
        if (is_stream_failure(result)) {
            return end_run_on_failure(result);
        }
        if (result != answer::read) {
            break;  // the input has ended
        }
        fill(x, y, old_color, new_color);
    }
    std::fputs("All done.\n", stdout);
    return end_run(0);
}
