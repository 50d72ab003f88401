/*
 * Image texts are put through the loader and the store is then questioned from outside: its size,
 * single pixels, and the display caught as text. All tests of one process share a single store, so
 * a test first loads the image it needs. load_image starts from 0 x 0, while load_image_over
 * leaves the earlier image in place and so shows what one load passes on to the next. Most cases
 * sit in tables that pair a file's exact bytes with the exact messages and display expected, and
 * the tests after them change pixels between displays.
 */
#include "image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "image_files.h"
#include "scratch_folder.h"

namespace {

using namespace std::string_literals;

// What the store shows before any load, told on the standard error
// stream of a process of its own, where no other test has loaded an
// image yet.
void report_the_store_at_start()
{
    // Both start at -1, so a 0 in the printed line can only have come from image_size.
    int rows = -1;
    int columns = -1;
    image_size(&rows, &columns);
    const std::string shown = shown_image();
    std::fprintf(stderr, "size %d x %d, pixel %d, shown [%s]\n", rows, columns, read_pixel(0, 0), shown.c_str());
    // The process has to end here: if the function returned, EXPECT_EXIT would fail even with the
    // right text printed.
    std::exit(0);
}

TEST(StartTest, BeforeAnyLoadTheImageIsEmptyAndShowsItsDimensions)
{
    // The threadsafe style runs the test program anew for the child, so
    // it starts from the program's own start rather than from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's standard error stream. The display goes to
    // standard output and gets in only as the captured text between the brackets, which are
    // escaped because a bare bracket is special in a regular expression.
    EXPECT_EXIT(report_the_store_at_start(), testing::ExitedWithCode(0),
                "^size 0 x 0, pixel -1, shown \\[Dimensions: 0 x 0\n\\]\n$");
}

std::pair<int, int> size_of_image()
{
    // The loader accepts no negative dimension, so a value that image_size left unset cannot pass
    // for a real one.
    std::pair<int, int> size{-1, -1};
    image_size(&size.first, &size.second);
    return size;
}

// One file text and what loading it must give. A pixel is its character's distance from '0', with
// bytes above 127 counted as negative: a blank gives 32 - 48 = -16, '/' gives -1, and \xef is -17
// and gives -65. The display writes the row index in three characters and the pixels after it
// without separators, so "  012-16-1" is row 0 with the pixels 1, 2, -16 and -1.
struct load_case {
    const char *name;
    std::string file;
    int result;
    // Compared as a whole, so an extra message fails a case just as an absent one does.
    std::string errors;
    std::string display;  // checked only when the load succeeds
};

// GoogleTest prints a parameter through this operator. The name alone keeps control characters and
// rows of hundreds of digits out of the report. It has to stand in the namespace of its type to be
// found.
std::ostream &operator<<(std::ostream &out, const load_case &c)
{
    return out << c.name;
}

class LoaderTest : public testing::TestWithParam<load_case> {};

TEST_P(LoaderTest, LoadsTheFileAsItsFormatSays)
{
    const load_case &c = GetParam();
    // The earlier case's dimensions are gone before the file is read, so the cases can run in any
    // order: a header of "3" gives 3 x 0 whatever was loaded before.
    const load_outcome outcome = load_image(c.file);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.errors, c.errors);
    if (c.result == 0) {
        EXPECT_EQ(shown_image(), c.display);
    }
}

// Far longer than the 3 columns its case asks for. The expected rows "  0111" and "  1222" show
// that the other 597 digits are dropped up to the newline; if they were taken as a further row,
// row 1 would hold ones.
const std::string row_of_600 = std::string(600, '1');

// The rows of this table are laid out by hand, one case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, LoaderTest,
    testing::Values(
        load_case{"Example", "3 4\n0012\n0102\n2200\n", 0, "",
                  "Dimensions: 3 x 4\n  00012\n  10102\n  22200\n"},
        load_case{"ShortRowIsPaddedWithZeros", "3 4\n0123\n45\n6789\n", 0,
                  "Missing 2 columns on line 1.\n",
                  "Dimensions: 3 x 4\n  00123\n  14500\n  26789\n"},
        load_case{"MissingRowsShrinkTheImage", "3 4\n0123\n4567\n", 0,
                  "Missing 1 rows in data file\n", "Dimensions: 2 x 4\n  00123\n  14567\n"},
        load_case{"NoRowsAtAll", "2 2\n", 0, "Missing 2 rows in data file\n", "Dimensions: 0 x 2\n"},
        load_case{"NegativeRows", "-1 5\n", -1, "Invalid image dimensions(-1, 5).\n", ""},
        load_case{"NegativeColumns", "4 -3\n", -1, "Invalid image dimensions(4, -3).\n", ""},
        load_case{"TooManyRows", "101 5\n", -1, "Invalid image dimensions(101, 5).\n", ""},
        load_case{"TooManyColumns", "5 101\n", -1, "Invalid image dimensions(5, 101).\n", ""},
        load_case{"EmptyImage", "0 0\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"BlankAndSlash", "1 4\n12 /\n", 0, "", "Dimensions: 1 x 4\n  012-16-1\n"},
        load_case{"OtherCharacters", "1 3\nA:\xff\n", 0, "", "Dimensions: 1 x 3\n  01710-49\n"},
        load_case{"LongerRowKeepsItsFirstColumns", "1 3\n12345\n", 0, "", "Dimensions: 1 x 3\n  0123\n"},
        load_case{"LastRowShortWithoutNewline", "2 4\n1234\n12", 0, "Missing 2 columns on line 1.\n",
                  "Dimensions: 2 x 4\n  01234\n  11200\n"},
        load_case{"CarriageReturnsAreDropped", "2 2\r\n12\r\n34\r\n", 0, "",
                  "Dimensions: 2 x 2\n  012\n  134\n"},
        load_case{"CarriageReturnIsNoPixel", "1 4\n45\r\n", 0, "Missing 2 columns on line 0.\n",
                  "Dimensions: 1 x 4\n  04500\n"},
        load_case{"CarriageReturnsInsideARow", "1 4\n1\r2\r\r34\n", 0, "", "Dimensions: 1 x 4\n  01234\n"},
        load_case{"HeaderWithOneNumber", "3\nabc\n\n9\n", 0, "",
                  "Dimensions: 3 x 0\n  0\n  1\n  2\n"},
        load_case{"HeaderWithoutNumbers", "x 5\n123\n", 0, "", "Dimensions: 0 x 0\n"},
        // '/' is the character just below '0', ':' the one just above '9'.
        load_case{"SlashBeforeTheSecondNumberEndsTheHeader", "3/3\n\n\n\n", 0, "",
                  "Dimensions: 3 x 0\n  0\n  1\n  2\n"},
        load_case{"ColonAfterTheFirstNumberEndsTheHeader", "2:3\n\n\n", 0, "", "Dimensions: 2 x 0\n  0\n  1\n"},
        load_case{"CommaBetweenTheNumbersEndsTheHeader", "3,3\n\n\n\n", 0, "",
                  "Dimensions: 3 x 0\n  0\n  1\n  2\n"},
        load_case{"NulInTheHeaderEndsItsText", "3\0" " 5\n\n\n\n"s, 0, "",
                  "Dimensions: 3 x 0\n  0\n  1\n  2\n"},
        load_case{"EmptyHeaderLine", "\n123\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"HeaderWithBlanksAndTrailingText", " \t2   2 rows\n12\n34\n", 0, "",
                  "Dimensions: 2 x 2\n  012\n  134\n"},
        load_case{"HeaderWithSigns", "+2 +1\n7\n8\n", 0, "", "Dimensions: 2 x 1\n  07\n  18\n"},
        load_case{"HeaderWithVerticalTabAndFormFeedAsBlanks", "\v2\f2\n12\n34\n", 0, "",
                  "Dimensions: 2 x 2\n  012\n  134\n"},
        load_case{"SignAloneIsNoNumberSoTheSecondIsNotRead", "- 5\n123\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"LongHeaderLineIsOneHeader", std::string(1000, ' ') + "2 2" + std::string(1000, ' ') + "9\n12\n34\n",
                  0, "", "Dimensions: 2 x 2\n  012\n  134\n"},
        load_case{"LongRowLineIsOneRow", "2 3\n" + row_of_600 + "\n222\n", 0, "",
                  "Dimensions: 2 x 3\n  0111\n  1222\n"},
        load_case{"FullSize100By100", uniform_image(100, 100, '3'), 0, "",
                  [] {
                      // Built by a lambda that is called on the spot, as the text has a hundred
                      // rows. Row 42, for example, is " 42" followed by a hundred 3s.
                      std::string s = "Dimensions: 100 x 100\n";
                      for (int row = 0; row < 100; ++row) {
                          char index[8];
                          std::snprintf(index, sizeof index, "%3d", row);
                          s += index + std::string(100, '3') + "\n";
                      }
                      return s;
                  }()},
        load_case{"EndOfTextCharacterEndsTheFile", "2 4\n12\x1a" "34\n5678\n", 0,
                  "Missing 2 columns on line 0.\nMissing 1 rows in data file\n", "Dimensions: 1 x 4\n  01200\n"},
        load_case{"NulEndsARowsText", "2 2\n1\0" "9\n34\n"s, 0, "Missing 1 columns on line 0.\n",
                  "Dimensions: 2 x 2\n  010\n  134\n"},
        load_case{"ByteOrderMarkAtTheStartIsSkipped", "\xef\xbb\xbf" "2 2\n12\n34\n", 0, "",
                  "Dimensions: 2 x 2\n  012\n  134\n"},
        load_case{"ByteOrderMarkAloneIsAnEmptyFile", "\xef\xbb\xbf", -1, "Missing header line in data file\n", ""},
        load_case{"ByteOrderMarkInARowIsPixels", "1 4\n\xef\xbb\xbf" "1\n", 0, "",
                  "Dimensions: 1 x 4\n  0-65-117-1131\n"},
        load_case{"SecondByteOrderMarkIsText", "\xef\xbb\xbf\xef\xbb\xbf" "1 1\n5\n", 0, "", "Dimensions: 0 x 0\n"},
        // A mark cut short is text: the header then starts with no number.
        load_case{"FirstTwoBytesOfAMarkAreText", "\xef\xbb" "1 1\n5\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"FirstByteOfAMarkIsText", "\xef" "1 1\n5\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"FirstByteOfAMarkAloneIsAHeaderLine", "\xef", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"HeaderRightAfterAFirstByteLikeAMarks", "\xee" "1 1\n5\n", 0, "", "Dimensions: 0 x 0\n"},
        load_case{"EmptyFile", "", -1, "Missing header line in data file\n", ""},
        load_case{"EndOfTextBeforeTheHeader", "\x1a" "2 2\n12\n34\n", -1, "Missing header line in data file\n", ""},
        load_case{"RowsTooLargeForAnInt", "99999999999 5\n", -1, "Image dimensions too large in data file\n", ""},
        // Too long for a long long as well: the sum must stop growing.
        load_case{"RowsOfTwentyDigits", "99999999999999999999 5\n", -1, "Image dimensions too large in data file\n", ""},
        load_case{"ColumnsTooLargeForAnInt", "5 -2147483649\n", -1, "Image dimensions too large in data file\n", ""},
        load_case{"SmallestIntIsStillANumber", "1 -2147483648\n", -1,
                  "Invalid image dimensions(1, -2147483648).\n", ""}),
    [](const testing::TestParamInfo<load_case> &info) { return std::string(info.param.name); });
// clang-format on

// The size query answers what the display's dimensions line shows.
struct size_case {
    // The dimensions are those the store ends up with, not those the header names: a header of "5
    // 2" followed by two rows counts as 2 x 2, while short rows keep the full number of columns.
    const char *name;
    std::string file;
    int rows;
    int columns;
};

std::ostream &operator<<(std::ostream &out, const size_case &c)
{
    return out << c.name;
}

class SizeTest : public testing::TestWithParam<size_case> {};

TEST_P(SizeTest, GivesTheRowsAndColumnsInUse)
{
    const size_case &c = GetParam();
    // A refused load would leave nothing to measure, so the test stops here rather than report the
    // sizes as wrong too.
    ASSERT_EQ(load_image(c.file).result, 0);
    EXPECT_EQ(size_of_image(), std::pair(c.rows, c.columns));
    // The newline belongs to the compared prefix. Without it, an expected "1 x 10" would also
    // match a display that says "1 x 100".
    const std::string dimensions = "Dimensions: " + std::to_string(c.rows) + " x " + std::to_string(c.columns) + "\n";
    EXPECT_EQ(shown_image().substr(0, dimensions.size()), dimensions);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, SizeTest,
    testing::Values(
        size_case{"Example", "3 4\n0012\n0102\n2200\n", 3, 4},
        size_case{"Empty", "0 0\n", 0, 0},
        size_case{"OneByOne", "1 1\n5\n", 1, 1},
        size_case{"RowsButNoColumns", "3\n\n\n\n", 3, 0},
        size_case{"ColumnsButNoRows", "0 7\n", 0, 7},
        size_case{"MissingRowsAreNotCounted", "5 2\n12\n34\n", 2, 2},
        size_case{"ShortRowsStillHaveEveryColumn", "2 6\n1\n\n", 2, 6},
        size_case{"OneRowOfAHundred", uniform_image(1, 100, '1'), 1, 100},
        size_case{"AHundredRowsOfOne", uniform_image(100, 1, '1'), 100, 1},
        size_case{"FullSize", uniform_image(100, 100, '1'), 100, 100}),
    [](const testing::TestParamInfo<size_case> &info) { return std::string(info.param.name); });
// clang-format on

TEST(SizeTest, WritesChangeNoDimension)
{
    ASSERT_EQ(load_image("2 3\n123\n456\n").result, 0);
    // The first write is inside the image and stores -1, the value that also stands for outside.
    // The other two aim one row and one column past the edge, where a store that grew to fit would
    // show 3 rows or 4 columns.
    write_pixel(1, 2, -1);
    write_pixel(2, 0, 7);
    write_pixel(0, 3, 7);
    EXPECT_EQ(size_of_image(), std::pair(2, 3));
}

// Any name the system can open is loaded, however short and whatever it
// starts with; the image file is named relative to the working folder,
// as a user types it.
class FileNameTest : public testing::TestWithParam<const char *> {
protected:
    // The names are tried bare, so the process has to stand in the scratch folder. The old folder
    // is noted before the move, and a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        std::error_code error;
        before = std::filesystem::current_path(error);
        ASSERT_FALSE(error) << error.message();
        std::filesystem::current_path(folder, error);
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and then there may be no old folder to go back to,
        // so errors are dropped. The process leaves the scratch folder before the file is removed.
        std::error_code ignored;
        std::filesystem::current_path(before, ignored);
        std::filesystem::remove(folder / GetParam(), ignored);
    }

    // The working folder belongs to the whole process, so later tests would inherit the scratch
    // folder if this were not restored.
    std::filesystem::path before;
    const std::filesystem::path folder{scratch::folder()};
};

TEST_P(FileNameTest, LoadsTheFileOfThatName)
{
    const char *name = GetParam();
    // 8 is the number of bytes in the text. The file is written through its full path but loaded
    // below by its bare name, which load_image could not do, since it picks a file name itself.
    ASSERT_TRUE(scratch::write_file((folder / name).string(), "2 1\n7\n8\n", 8));
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_image(name), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(size_of_image(), std::pair(2, 1));
    EXPECT_EQ(read_pixel(1, 0), 8);
}

// A test name may hold only letters, digits and underscores, so other characters are spelled by
// their code: "#" becomes NameChar35 and "a#" becomes NameaChar35. This also keeps the names
// distinct, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Names, FileNameTest, testing::Values("#", "#image.txt", "##", "a", "1", "-", "~", ".x", "a#"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char c : std::string(info.param)) {
                                 // isalnum is defined only for the values of unsigned char and
                                 // EOF, so a char that could be negative is converted first.
                                 name += std::isalnum(static_cast<unsigned char>(c)) != 0
                                             ? std::string(1, c)
                                             : "Char" + std::to_string(static_cast<int>(c));
                             }
                             return "Name" + name;
                         });

// A second load in the same run starts afresh: a file that begins as a
// byte-order mark begins and then leaves it gives every byte it read
// looking for it back to the text; a short row is padded with zeros, not
// with the earlier image's pixels. A header without numbers keeps the
// earlier image's dimensions, which shows each byte the loader takes.
struct second_load_case {
    // The errors and the display belong to the second load alone. With first as 2 x 4 sevens, the
    // second text "x\n12\n" has no numbers in its header, so 2 x 4 stays. Row 0 becomes 1200 and
    // row 1 is not there, which leaves 1 x 4 and two messages.
    const char *name;
    std::string first;
    std::string second;
    std::string errors;
    std::string display;
};

std::ostream &operator<<(std::ostream &out, const second_load_case &c)
{
    return out << c.name;
}

class SecondLoadTest : public testing::TestWithParam<second_load_case> {};

TEST_P(SecondLoadTest, LoadsAsIfNoImageHadComeBefore)
{
    const second_load_case &c = GetParam();
    ASSERT_EQ(load_image(c.first).result, 0);
    // The text is not needed, but the call is: the first image has now been displayed, so anything
    // a display keeps for the next one would turn up in the comparison below.
    shown_image();
    const load_outcome outcome = load_image_over(c.second);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(shown_image(), c.display);
}

// A pixel left over from this image shows as a 7 where a padded row should have a 0: "12" must
// give 1200, not 1277.
const std::string sevens = uniform_image(2, 4, '7');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, SecondLoadTest,
    testing::Values(
        second_load_case{"FirstByteOfAMarkThenNewline", sevens, "\xef\n5678\n1234\n", "",
                         "Dimensions: 2 x 4\n  05678\n  11234\n"},
        second_load_case{"TwoBytesOfAMarkThenNewline", sevens, "\xef\xbb\n5678\n1234\n", "",
                         "Dimensions: 2 x 4\n  05678\n  11234\n"},
        second_load_case{"FirstByteOfAMarkThenANumber", sevens, "\xef" "1 1\n5678\n1234\n", "",
                         "Dimensions: 2 x 4\n  05678\n  11234\n"},
        second_load_case{"WholeMarkThenAnEmptyHeader", sevens, "\xef\xbb\xbf\n5678\n1234\n", "",
                         "Dimensions: 2 x 4\n  05678\n  11234\n"},
        second_load_case{"WholeMarkThenAHeader", sevens, "\xef\xbb\xbf" "1 2\n56\n", "", "Dimensions: 1 x 2\n  056\n"},
        second_load_case{"AfterAFileThatStartsWithAMark", "\xef\xbb\xbf" "1 1\n9\n", "\xef\n5678\n1234\n", "",
                         "Dimensions: 1 x 1\n  05\n"},
        second_load_case{"ShortRowsArePaddedWithZeros", sevens, "2 4\n12\n3\n",
                         "Missing 2 columns on line 0.\nMissing 3 columns on line 1.\n",
                         "Dimensions: 2 x 4\n  01200\n  13000\n"},
        second_load_case{"EmptyRowIsAllZeros", sevens, "2 4\n\n1234\n", "Missing 4 columns on line 0.\n",
                         "Dimensions: 2 x 4\n  00000\n  11234\n"},
        second_load_case{"RowCutShortByANul", sevens, "2 4\n1\0" "777\n1234\n"s,
                         "Missing 3 columns on line 0.\n", "Dimensions: 2 x 4\n  01000\n  11234\n"},
        second_load_case{"LastRowCutShortByTheEndOfTheFile", sevens, "2 4\n1234\n56",
                         "Missing 2 columns on line 1.\n", "Dimensions: 2 x 4\n  01234\n  15600\n"},
        second_load_case{"LastRowCutShortByAnEndOfText", sevens, "2 4\n1234\n5\x1a" "777\n",
                         "Missing 3 columns on line 1.\n", "Dimensions: 2 x 4\n  01234\n  15000\n"},
        second_load_case{"HeaderWithoutNumbersKeepsTheDimensions", sevens, "x\n12\n", "Missing 2 columns on line 0.\nMissing 1 rows in data file\n",
                         "Dimensions: 1 x 4\n  01200\n"}),
    [](const testing::TestParamInfo<second_load_case> &info) { return std::string(info.param.name); });
// clang-format on

TEST(LoaderFileTest, AFileThatCannotBeOpenedFailsWithoutAMessage)
{
    // Called directly, since the loading helpers would create the file. GetCapturedStderr also
    // ends the capture, which must happen before another one starts, because GoogleTest allows one
    // at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_image("/nonexistent/quarzel/image.txt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LoaderFileTest, AFileThatCannotBeReadFailsWithTheSystemsReason)
{
    // A folder opens like a file here, but reading it fails.
    const std::string folder = testing::TempDir();
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_image(folder.c_str()), -1);
    // The reason is taken from strerror, so the test does not depend on how the system words it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error reading data file: " + std::string(std::strerror(EISDIR)) + "\n");
}

// Every way a load is refused leaves the store holding no image, even
// after a full one: a refused header's dimensions are never taken for
// the image's, which the grid could not hold. Each case is a file's
// text, or the name of what is not a readable image file.
struct refused_case {
    // Exactly one source is used per case: path when it is set, otherwise file, even where file is
    // empty, as for the empty file.
    const char *name;
    std::string file;       // written to a file of its own, unless
    // A function rather than a ready string, so the path is worked out when the test runs and not
    // when the table is built.
    std::string (*path)();  // this names what to load instead
};

std::ostream &operator<<(std::ostream &out, const refused_case &c)
{
    return out << c.name;
}

class RefusedLoadTest : public testing::TestWithParam<refused_case> {};

TEST_P(RefusedLoadTest, LeavesAnEmptyImage)
{
    const refused_case &c = GetParam();
    // The store starts as full as it can be, so rows, columns or pixels that survive the refusal
    // are there to be seen.
    ASSERT_EQ(load_image(uniform_image(MAXROWS, MAXCOLS, '3')).result, 0);
    shown_image();
    // This change comes after the display and is still unshown when the refused load arrives.
    // Neither it nor the 3s may appear in the last check.
    write_pixel(MAXROWS - 1, MAXCOLS - 1, 4);
    // load_image would not do here: it loads 0 x 0 first, and the store would then be empty
    // whether or not the refusal cleared it. The lambda does the same for a path, and its message
    // is captured only to keep it out of the test output.
    const int result = c.path == nullptr ? load_image_over(c.file).result : [&] {
        testing::internal::CaptureStderr();
        const int loaded = init_image(c.path().c_str());
        testing::internal::GetCapturedStderr();
        return loaded;
    }();
    EXPECT_EQ(result, LOAD_FAILED);
    // These checks ask in turn through the size, a read, writes and the display, as each could go
    // by a different record of the dimensions.
    EXPECT_EQ(size_of_image(), std::pair(0, 0));
    EXPECT_EQ(read_pixel(0, 0), OUTSIDE);
    // Inside the refused header's 100 x 101, and outside the grid.
    EXPECT_EQ(write_pixel(MAXROWS - 1, MAXCOLS, 5), OUTSIDE);
    EXPECT_EQ(write_pixel(0, 0, 5), OUTSIDE);
    EXPECT_EQ(shown_image(), "Dimensions: 0 x 0\n");
}

std::string absent_file()
{
    return scratch::file("absent.txt");
}

std::string folder_for_a_file()
{
    return scratch::folder();
}

std::string empty_name()
{
    return "";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLoadTest,
    testing::Values(
        refused_case{"FileThatIsNotThere", "", absent_file},
        refused_case{"FolderThatCannotBeRead", "", folder_for_a_file},
        refused_case{"EmptyName", "", empty_name},
        refused_case{"EmptyFile", "", nullptr},
        refused_case{"EndOfTextBeforeTheHeader", "\x1a" "2 2\n12\n34\n", nullptr},
        refused_case{"NegativeRows", "-1 5\n", nullptr},
        refused_case{"NegativeColumns", "4 -3\n1\n", nullptr},
        refused_case{"TooManyRows", "101 5\n", nullptr},
        refused_case{"TooManyColumns", "100 101\n", nullptr},
        refused_case{"RowsTooLargeForAnInt", "99999999999 5\n", nullptr},
        refused_case{"ColumnsTooLargeForAnInt", "5 99999999999\n", nullptr}),
    [](const testing::TestParamInfo<refused_case> &info) { return std::string(info.param.name); });
// clang-format on

TEST(RefusedLoadTest, TheNextLoadStartsFromTheEmptyImage)
{
    // The 2 x 3 image is there to be forgotten. If its dimensions outlived the refusal, the last
    // load would take "12" as a row, report a column and a row as missing, and show 1 x 3.
    ASSERT_EQ(load_image("2 3\n123\n456\n").result, 0);
    ASSERT_EQ(load_image_over("100 101\n").result, LOAD_FAILED);
    // A header without numbers keeps the dimensions it finds: none.
    const load_outcome outcome = load_image_over("x\n12\n");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(shown_image(), "Dimensions: 0 x 0\n");
}

class PixelTest : public testing::Test {
protected:
    // The pixels are 0 0 1 2, then 0 1 0 2, then 2 2 0 0. With 3 rows and 4 columns, a mix-up of
    // the two coordinates changes the answers.
    void SetUp() override { ASSERT_EQ(load_image("3 4\n0012\n0102\n2200\n").result, 0); }
};

TEST_F(PixelTest, ReadPixelGivesTheColourByRowThenColumn)
{
    // Position (0, 2) holds 1 and (2, 0) holds 2, so swapped coordinates would be noticed. The
    // last check reads the far corner, whose 0 differs from the -1 given outside.
    EXPECT_EQ(read_pixel(0, 2), 1);
    EXPECT_EQ(read_pixel(0, 3), 2);
    EXPECT_EQ(read_pixel(2, 0), 2);
    EXPECT_EQ(read_pixel(2, 3), 0);
}

TEST_F(PixelTest, WritePixelStoresTheColourAndReturnsIt)
{
    EXPECT_EQ(write_pixel(0, 0, 7), 7);
    EXPECT_EQ(read_pixel(0, 0), 7);
    // A negative colour is stored like any other. -16 can be told from the -1 that a refused write
    // returns.
    EXPECT_EQ(write_pixel(2, 3, -16), -16);
    EXPECT_EQ(read_pixel(2, 3), -16);
}

// Deriving from PixelTest keeps its SetUp, so each position is tried on a freshly loaded 3 x 4
// image; the second base only adds the parameter.
class OutsideTest : public PixelTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(OutsideTest, PositionsOutsideTheImageReadAsMinusOneAndCannotBeWritten)
{
    const auto [x, y] = GetParam();
    // Comparing whole displays also catches a write that lands on some other pixel. In an array
    // packed by rows of 4, for instance, (0, 4) would be the place of (1, 0).
    const std::string before = shown_image();
    EXPECT_EQ(read_pixel(x, y), -1);
    EXPECT_EQ(write_pixel(x, y, 7), -1);
    EXPECT_EQ(shown_image(), before);
}

std::string signed_name(int value)
{
    // A minus sign is not allowed in a test name. The value is widened before it is negated
    // because -INT_MIN does not fit an int; it becomes Minus2147483648.
    return value < 0 ? "Minus" + std::to_string(-static_cast<long long>(value)) : std::to_string(value);
}

// The first five lie just past an edge or a corner. The extreme ints would overflow if an offset
// were computed before the range check, and (99, 99) fits the largest image but not this one.
INSTANTIATE_TEST_SUITE_P(Positions, OutsideTest,
                         testing::Values(std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1},
                                         std::pair{3, 4}, std::pair{INT_MIN, 0}, std::pair{0, INT_MAX},
                                         std::pair{99, 99}),
                         [](const testing::TestParamInfo<std::pair<int, int>> &info) {
                             return "Row" + signed_name(info.param.first) + "Column" + signed_name(info.param.second);
                         });

TEST_F(PixelTest, DisplayWritesColoursOutsideZeroToNineInFull)
{
    // The widths differ on purpose: 11 characters, then 2, then 10. Row 1 reads "  1" and then 0,
    // 10, 0, 2, which gives "  101002".
    write_pixel(0, 0, INT_MIN);
    write_pixel(1, 1, 10);
    write_pixel(2, 3, INT_MAX);
    EXPECT_EQ(shown_image(), "Dimensions: 3 x 4\n  0-2147483648012\n  101002\n  22202147483647\n");
}

TEST_F(PixelTest, EachDisplayShowsTheChangesSinceTheLastOne)
{
    // This first display is the base for the ones that follow. The -16 then makes row 1 two
    // characters longer, and the 3 makes it shorter again while row 2 changes too, so rows move
    // both ways.
    EXPECT_EQ(shown_image(), "Dimensions: 3 x 4\n  00012\n  10102\n  22200\n");
    write_pixel(1, 2, -16);
    EXPECT_EQ(shown_image(), "Dimensions: 3 x 4\n  00012\n  101-162\n  22200\n");
    write_pixel(1, 2, 3);
    write_pixel(2, 0, 9);
    EXPECT_EQ(shown_image(), "Dimensions: 3 x 4\n  00012\n  10132\n  29200\n");
    // With no write in between, the same text must come out again in full.
    EXPECT_EQ(shown_image(), "Dimensions: 3 x 4\n  00012\n  10132\n  29200\n");
}

TEST(DisplayTest, ANewImageReplacesTheRowsShownBefore)
{
    ASSERT_EQ(load_image("2 2\n12\n34\n").result, 0);
    EXPECT_EQ(shown_image(), "Dimensions: 2 x 2\n  012\n  134\n");
    // The new image has as many rows as the old one but wider ones, so neither an old row nor an
    // old row length may be reused.
    ASSERT_EQ(load_image("2 3\n567\n890\n").result, 0);
    EXPECT_EQ(shown_image(), "Dimensions: 2 x 3\n  0567\n  1890\n");
}

// After a smaller image, a display shows its rows alone, even where an
// earlier, larger image's later rows were changed after its last display.
TEST(DisplayTest, ASmallerImageShowsOnlyItsOwnRows)
{
    ASSERT_EQ(load_image(uniform_image(4, 3, '7')).result, 0);
    EXPECT_EQ(shown_image(), "Dimensions: 4 x 3\n  0777\n  1777\n  2777\n  3777\n");
    // All four rows now have an unshown change, and the 10 makes each one character longer. Rows 2
    // and 3 do not exist in the next image.
    for (int x = 0; x < 4; ++x) {
        write_pixel(x, 0, 10);
    }
    ASSERT_EQ(load_image_over("2 3\n123\n456\n").result, 0);
    const std::string second = "Dimensions: 2 x 3\n  0123\n  1456\n";
    // Shown twice because the first display follows a load and the second follows no change at
    // all. The write after them then checks that a single changed row still lands in the right
    // place.
    EXPECT_EQ(shown_image(), second);
    EXPECT_EQ(shown_image(), second);
    write_pixel(1, 1, 9);
    EXPECT_EQ(shown_image(), "Dimensions: 2 x 3\n  0123\n  1496\n");
}

// The longest text a display can hold: every pixel of a full image at
// the widest value, shown whole after a load and row by row after writes.
class WidestDisplayTest : public testing::TestWithParam<bool> {};

// The display of a 100 x 100 image whose pixel at row x, column y is
// value(x, y).
template <typename F>
std::string full_display(F value)
{
    std::string text = "Dimensions: 100 x 100\n";
    for (int x = 0; x < 100; ++x) {
        // The index is at most 99, so it takes three characters and the terminator.
        char index[8];
        std::snprintf(index, sizeof index, "%3d", x);
        text += index;
        for (int y = 0; y < 100; ++y) {
            text += std::to_string(value(x, y));
        }
        text += '\n';
    }
    return text;
}

TEST_P(WidestDisplayTest, ShowsAFullImageOfTheSmallestIntInFull)
{
    // Decides whether the writes follow a display of the narrow image or come straight after the
    // load. Both courses must end in the same text.
    const bool shown_before_the_writes = GetParam();
    ASSERT_EQ(load_image(uniform_image(100, 100, '0')).result, 0);
    if (shown_before_the_writes) {
        shown_image();
    }
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            write_pixel(x, y, INT_MIN);
        }
    }
    // Each row takes 3 + 100 * 11 + 1 = 1104 characters, so with the 22 of the first line the
    // display is 110422 characters long.
    EXPECT_EQ(shown_image(), full_display([](int, int) { return INT_MIN; }));
    // Narrower again, one pixel a row: every row after it moves.
    for (int x = 0; x < 100; ++x) {
        // The pixels with x + y = 99 shrink from 11 characters to 1. Row x therefore starts 10 * x
        // characters earlier than before, which is 990 for row 99.
        write_pixel(x, 99 - x, 3);
    }
    EXPECT_EQ(shown_image(), full_display([](int x, int y) { return x + y == 99 ? 3 : INT_MIN; }));
}

INSTANTIATE_TEST_SUITE_P(Displays, WidestDisplayTest, testing::Bool(), [](const testing::TestParamInfo<bool> &info) {
    return info.param ? "AfterAnEarlierDisplay" : "FirstAfterTheLoad";
});

TEST(DisplayTest, RowIndexesAreRightAlignedInThreeCharacters)
{
    // Twelve rows take the index from one digit to two.
    ASSERT_EQ(load_image(uniform_image(12, 1, '4')).result, 0);
    const std::string shown = shown_image();
    // The newline in front fixes where row 9 starts: two blanks, the 9, and then its pixel 4. Row
    // 10 has one blank, so the pixels stay in line.
    EXPECT_NE(shown.find("\n  94\n 104\n 114\n"), std::string::npos) << shown;
}

}  // namespace
