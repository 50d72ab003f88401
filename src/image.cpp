// The one image of a run: a grid of colours loaded from a text file,
// read and written pixel by pixel, and shown as text.
//
// The file is opened in binary and the loader applies the text conventions
// itself, so that every platform sees the same image: carriage returns
// are dropped wherever they stand, a code 26 ends the text, and a line is
// one line however long it is. A UTF-8 byte-order mark at the very start,
// which many Windows editors write, is no part of the text.

#include "image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

std::array<std::array<int, MAXCOLS>, MAXROWS> screen;
int xmax = 0;  // rows in use
int ymax = 0;  // columns in use

constexpr int CARRIAGE_RETURN = 13;
constexpr int END_OF_TEXT = 26;
constexpr int NO_MORE_TEXT = EOF;

// The image file stream's buffer, in static storage like the grid, so
// that the C library allocates nothing for a load but the stream's own
// record. A line of any length is still one line, since the loader reads
// the stream character by character.
std::array<char, 512> file_buffer;

constexpr std::array<int, 3> BYTE_ORDER_MARK = {0xEF, 0xBB, 0xBF};

struct text_reader {
    std::FILE *file;
    int next;       // the character peek_char found and nobody took yet
    bool ended;     // the end of the file or a code 26 was reached
    bool mid_line;  // the current line's newline is still unread
    int error;      // why reading the file failed, or 0
    // What getc gave while looking for a byte-order mark that was not
    // there: the text's first bytes, given out before the file's next.
    std::array<int, BYTE_ORDER_MARK.size()> read_ahead;
    std::size_t read_ahead_count;
    std::size_t read_ahead_taken;
};

// The file's next byte as getc gives it, the bytes read ahead first.
int next_byte(text_reader &in)
{
    if (in.read_ahead_taken < in.read_ahead_count) {
        return in.read_ahead[in.read_ahead_taken++];
    }
    return std::getc(in.file);
}

// Skip a byte-order mark at the start of the file; anything else read on
// the way stays the text's. Only the very start is looked at: elsewhere
// the same bytes are pixels like any others.
void skip_byte_order_mark(text_reader &in)
{
    for (const int byte : BYTE_ORDER_MARK) {
        const int c = std::getc(in.file);
        in.read_ahead[in.read_ahead_count++] = c;
        if (c != byte) {
            return;
        }
    }
    in.read_ahead_count = 0;
}

// The next character of the text as an unsigned char, without taking
// it, or NO_MORE_TEXT. A failed read ends the text too, and leaves its
// reason in error.
int peek_char(text_reader &in)
{
    while (in.next == NO_MORE_TEXT && !in.ended) {
        const int c = next_byte(in);
        if (c == EOF && std::ferror(in.file) != 0) {
            in.error = errno != 0 ? errno : EIO;
            in.ended = true;
        } else if (c == EOF || c == END_OF_TEXT) {
            in.ended = true;
        } else if (c != CARRIAGE_RETURN) {
            in.next = c;
        }
    }
    return in.next;
}

void take_char(text_reader &in)
{
    in.next = NO_MORE_TEXT;
}

// The next character of the current line, taking it, or NO_MORE_TEXT
// once the line's text has ended: at its newline, at the end of the
// text, or at a NUL, which ends a line's text as it ends a string. The
// rest of a line cut short by a NUL is skipped by start_line.
int line_char(text_reader &in)
{
    // Every caller reads a line only once start_line has begun it, and
    // stops at its end, so this guard never fires.
    if (!in.mid_line) {       // GCOVR_EXCL_BR_LINE
        return NO_MORE_TEXT;  // GCOVR_EXCL_LINE
    }
    const int c = peek_char(in);
    if (c == NO_MORE_TEXT || c == '\0') {
        return NO_MORE_TEXT;
    }
    take_char(in);
    if (c == '\n') {
        in.mid_line = false;
        return NO_MORE_TEXT;
    }
    return c;
}

// The current line's next character without taking it, as line_char
// would give it.
int peek_line_char(text_reader &in)
{
    // As in line_char: only ever called within a line.
    if (!in.mid_line) {       // GCOVR_EXCL_BR_LINE
        return NO_MORE_TEXT;  // GCOVR_EXCL_LINE
    }
    const int c = peek_char(in);
    return c == '\n' || c == '\0' ? NO_MORE_TEXT : c;
}

// Skip what is left of the current line and start the next one. Returns
// false when the text holds no further line.
bool start_line(text_reader &in)
{
    while (in.mid_line) {
        const int c = peek_char(in);
        if (c == NO_MORE_TEXT) {
            break;
        }
        take_char(in);
        if (c == '\n') {
            in.mid_line = false;
        }
    }
    if (peek_char(in) == NO_MORE_TEXT) {
        return false;
    }
    in.mid_line = true;
    return true;
}

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

enum class number { read, absent, too_large };

// Read a decimal integer from the current line the way "%d" does: blanks
// first, then an optional sign and at least one digit. The digits of a
// number that does not fit in an int are still taken.
number scan_number(text_reader &in, int &value)
{
    while (is_blank(peek_line_char(in))) {
        line_char(in);
    }
    bool negative = false;
    const int sign = peek_line_char(in);
    if (sign == '-' || sign == '+') {
        negative = sign == '-';
        line_char(in);
    }
    if (!is_digit(peek_line_char(in))) {
        return number::absent;
    }
    // The magnitude of INT_MIN is one more than INT_MAX.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    bool fits = true;
    while (is_digit(peek_line_char(in))) {
        magnitude = magnitude * 10 + (line_char(in) - '0');
        if (magnitude > limit) {
            fits = false;
            magnitude = limit;  // keeps the sum from overflowing on longer numbers
        }
    }
    if (!fits) {
        return number::too_large;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return number::read;
}

// Read the header's "%d %d" into xmax and ymax. A number that is not
// there leaves its dimension as it was, and the second is not looked
// for when the first is missing. Returns false when a number does not
// fit in an int.
bool scan_header(text_reader &in)
{
    int value = 0;
    number first = scan_number(in, value);
    if (first == number::read) {
        xmax = value;
        number second = scan_number(in, value);
        if (second == number::read) {
            ymax = value;
        }
        return second != number::too_large;
    }
    return first != number::too_large;
}

// Read the pixels of row `row` from the current line. A row cut short
// by a failed read is left for the caller to report.
void load_row(text_reader &in, int row)
{
    auto &pixels = screen[row];
    for (int col = 0; col < ymax; ++col) {
        const int c = line_char(in);
        if (c == NO_MORE_TEXT) {
            if (in.error == 0) {
                std::fprintf(stderr, "Missing %d columns on line %d.\n", ymax - col, row);
            }
            std::fill(pixels.begin() + col, pixels.begin() + ymax, 0);
            return;
        }
        // Characters count as signed 8-bit codes, so a byte above 127
        // gives a colour below -48.
        pixels[col] = static_cast<signed char>(c) - '0';
    }
}

int read_failed(const text_reader &in)
{
    std::fprintf(stderr, "Error reading data file: %s\n", std::strerror(in.error));
    return LOAD_FAILED;
}

int load(text_reader &in)
{
    skip_byte_order_mark(in);
    const bool has_header = start_line(in);
    const bool header_fits = has_header && scan_header(in);
    if (in.error != 0) {
        return read_failed(in);
    }
    if (!has_header) {
        std::fputs("Missing header line in data file\n", stderr);
        return LOAD_FAILED;
    }
    if (!header_fits) {
        std::fputs("Image dimensions too large in data file\n", stderr);
        return LOAD_FAILED;
    }
    if (xmax < 0 || ymax < 0 || xmax > MAXROWS || ymax > MAXCOLS) {
        std::fprintf(stderr, "Invalid image dimensions(%d, %d).\n", xmax, ymax);
        return LOAD_FAILED;
    }
    int row = 0;
    // A failed read ends the text, and so the rows.
    for (; row < xmax && start_line(in); ++row) {
        load_row(in, row);
    }
    if (in.error != 0) {
        return read_failed(in);
    }
    if (row < xmax) {
        std::fprintf(stderr, "Missing %d rows in data file\n", xmax - row);
        xmax = row;
    }
    return 0;
}

bool inside(int x, int y)
{
    return static_cast<unsigned>(x) < static_cast<unsigned>(xmax) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(ymax);
}

// The display keeps its whole text between calls: the dimensions line,
// then every row. write_pixel marks a row stale when it changes it, and
// a display renders again only the rows changed since the last one, then
// hands the whole text to standard output in one write.

// A pixel takes up to 11 characters ("-2147483648").
constexpr std::size_t INT_CHARS = 11;
constexpr std::size_t ROW_CHARS = 3 + MAXCOLS * INT_CHARS + 1;
constexpr std::size_t DIMENSIONS_CHARS = 12 + INT_CHARS + 3 + INT_CHARS + 1;

std::array<char, DIMENSIONS_CHARS + MAXROWS * ROW_CHARS> shown;
std::size_t shown_size = 0;
// Where each row's text starts in shown; the entry after the last row's
// is the end of the text.
std::array<std::size_t, MAXROWS + 1> row_start;
std::array<bool, MAXROWS> row_stale;
bool layout_stale = true;  // after a load: the whole text is made anew

char *put_int(char *out, int value)
{
    return std::to_chars(out, out + INT_CHARS, value).ptr;
}

// Write a row index with "%3d"; an index is below MAXROWS.
char *put_row_index(char *out, int row)
{
    out[0] = ' ';
    out[1] = row < 10 ? ' ' : static_cast<char>('0' + row / 10);
    out[2] = static_cast<char>('0' + row % 10);
    return out + 3;
}

// Write a row's pixels with "%1d" each. Nearly every pixel is a single
// digit, so the whole row is first written as digits, and only a row
// that turns out to hold another value is written again number by number.
char *put_pixels(char *out, const int *pixels, int count)
{
    // For a pixel from 0 to 9, neither v nor v + 6 has a bit above the
    // lowest four; any other value sets one in either of them.
    unsigned bits = 0;
    for (int col = 0; col < count; ++col) {
        const auto v = static_cast<unsigned>(pixels[col]);
        out[col] = static_cast<char>(v + '0');
        bits |= v | (v + 6);
    }
    if ((bits & ~15U) == 0) {
        return out + count;
    }
    for (int col = 0; col < count; ++col) {
        out = put_int(out, pixels[col]);
    }
    return out;
}

// Write row's text, from its index to its newline, at out; give its end.
char *put_row(char *out, int row)
{
    out = put_row_index(out, row);
    out = put_pixels(out, screen[row].data(), ymax);
    *out++ = '\n';
    row_stale[row] = false;
    return out;
}

void lay_out_display()
{
    static constexpr std::string_view dimensions = "Dimensions: ";
    char *const start = shown.data();
    char *out = std::copy(dimensions.begin(), dimensions.end(), start);
    out = put_int(out, xmax);
    out = std::copy_n(" x ", 3, out);
    out = put_int(out, ymax);
    *out++ = '\n';
    for (int row = 0; row < xmax; ++row) {
        row_start[row] = static_cast<std::size_t>(out - start);
        out = put_row(out, row);
    }
    shown_size = static_cast<std::size_t>(out - start);
    row_start[xmax] = shown_size;
    layout_stale = false;
}

// Render a stale row again in its place. Its text is as long as before
// unless a pixel went from one digit to more characters or back; then
// the rows after it move.
void update_row(int row)
{
    // Only what put_row writes is read back.
    std::array<char, ROW_CHARS> text;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    const auto size = static_cast<std::size_t>(put_row(text.data(), row) - text.data());
    const std::size_t old_size = row_start[row + 1] - row_start[row];
    if (size != old_size) {
        const std::size_t rest = row_start[row + 1];
        const std::size_t moved = rest + size - old_size;  // within shown: the text fits there
        std::memmove(shown.data() + moved, shown.data() + rest, shown_size - rest);
        for (int later = row + 1; later <= xmax; ++later) {
            row_start[later] = row_start[later] - rest + moved;
        }
        shown_size = shown_size - rest + moved;
    }
    std::copy_n(text.data(), size, shown.data() + row_start[row]);
}

// An empty name names no file and is never opened: some systems'
// fopen, WASI's among them, would take it for the working folder.
int load_file(const char *filename)
{
    if (filename[0] == '\0') {
        return LOAD_FAILED;
    }
    std::FILE *file = std::fopen(filename, "rb");
    if (file == nullptr) {
        return LOAD_FAILED;
    }
    std::setvbuf(file, file_buffer.data(), _IOFBF, file_buffer.size());
    text_reader in{file, NO_MORE_TEXT, false, false, 0, {}, 0, 0};
    const int result = load(in);
    std::fclose(file);
    return result;
}

}  // namespace

// What each function does and gives is told in image.h.

int init_image(const char *filename)
{
    const int result = load_file(filename);
    // A refused load may have read its dimensions already; the store
    // then holds no image rather than one of a size it cannot hold.
    if (result == LOAD_FAILED) {
        xmax = 0;
        ymax = 0;
    }
    layout_stale = true;
    return result;
}

int read_pixel(int x, int y)
{
    if (!inside(x, y)) {
        return OUTSIDE;
    }
    return screen[x][y];
}

int write_pixel(int x, int y, int color)
{
    if (!inside(x, y)) {
        return OUTSIDE;
    }
    screen[x][y] = color;
    row_stale[x] = true;
    return color;
}

void display_image()
{
    if (layout_stale) {
        lay_out_display();
    } else {
        for (int row = 0; row < xmax; ++row) {
            if (row_stale[row]) {
                update_row(row);
            }
        }
    }
    std::fwrite(shown.data(), 1, shown_size, stdout);
}

void image_size(int *p_rows, int *p_columns)
{
    *p_rows = xmax;
    *p_columns = ymax;
}
