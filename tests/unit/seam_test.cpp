// The failures that no real stream gives on demand, reached through a
// seam of this test program: the whole dialogue runs here, with the
// images it opens, its standard input and its standard output all
// streams of the test's own (glibc's fopencookie), whose reads and
// writes fail exactly where a case says. The dialogue module is compiled
// in with its main renamed to quarzel_main.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include <dlfcn.h>      // dlsym, RTLD_NEXT
#include <sys/types.h>  // ssize_t

#include "image_files.h"

int quarzel_main();

namespace {

constexpr std::string_view POINT_PROMPT = "Enter the point at which the fill should start (x,y):";

// An image the seam serves by name: its text, after which a read fails
// with errno set to read_error, unless that is -1.
struct served_file {
    std::string text;
    int read_error = -1;
    std::size_t at = 0;
};

std::map<std::string, served_file, std::less<>> served;

ssize_t read_served(void *cookie, char *buffer, std::size_t size)
{
    auto &file = *static_cast<served_file *>(cookie);
    if (file.at == file.text.size() && file.read_error != -1) {
        errno = file.read_error;
        return -1;
    }
    const std::size_t n = std::min(size, file.text.size() - file.at);
    std::memcpy(buffer, file.text.data() + file.at, n);
    file.at += n;
    return static_cast<ssize_t>(n);
}

// Standard output that fails the first write holding fail_at, with
// errno set to error, and takes every other.
struct scripted_output {
    std::string_view fail_at;
    int error;
    bool failed = false;
    std::string written{};
};

ssize_t write_scripted(void *cookie, const char *data, std::size_t size)
{
    auto &out = *static_cast<scripted_output *>(cookie);
    if (!out.failed && std::string_view(data, size).find(out.fail_at) != std::string_view::npos) {
        out.failed = true;
        errno = out.error;
        return -1;
    }
    out.written.append(data, size);
    return static_cast<ssize_t>(size);
}

struct outcome {
    int status;
    std::string out;  // what standard output took
    std::string err;  // what standard error took
};

// Run the dialogue on the answers, with out as its standard output.
outcome run_dialogue(const std::string &answers, scripted_output &out)
{
    std::FILE *const real_stdin = stdin;
    std::FILE *const real_stdout = stdout;
    std::fflush(stdout);
    stdin = fmemopen(const_cast<char *>(answers.data()), answers.size(), "r");
    stdout = fopencookie(&out, "w", cookie_io_functions_t{nullptr, write_scripted, nullptr, nullptr});
    testing::internal::CaptureStderr();
    const int status = quarzel_main();
    std::fclose(stdout);
    std::fclose(stdin);
    stdin = real_stdin;
    stdout = real_stdout;
    return {status, out.written, testing::internal::GetCapturedStderr()};
}

}  // namespace

// The seam itself: the image store's fopen serves the test's images by
// name, and opens every other name as usual.
extern "C" std::FILE *fopen(const char *path, const char *mode)
{
    if (const auto file = served.find(std::string_view(path)); file != served.end()) {
        file->second.at = 0;
        return fopencookie(&file->second, mode, cookie_io_functions_t{read_served, nullptr, nullptr, nullptr});
    }
    using fopen_function = std::FILE *(*)(const char *, const char *);
    static const auto real_fopen = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, "fopen"));
    return real_fopen(path, mode);
}

namespace {

TEST(SeamTest, AWriteThatFailedWhileTheWarningsRanOverTheBufferStopsTheRunAtTheNextPromptThoughItsFlushWorks)
{
    // Filled from its far corner, this image's region runs the stack full
    // thousands of times: far more warnings than the output buffer holds,
    // so the buffer is written out while they are being written.
    served["uniform.txt"] = served_file{uniform_image(100, 100, '0')};
    scripted_output out{"Error adding to stack", ENOSPC};
    const outcome run = run_dialogue("uniform.txt\n99,99\n5\n0,0\n-1,-1\n", out);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarzel: write error: " + std::string(std::strerror(ENOSPC)) + "\n");
    // The display after the fill and its prompt were written; nothing was
    // asked after that.
    ASSERT_GE(run.out.size(), POINT_PROMPT.size());
    EXPECT_EQ(run.out.substr(run.out.size() - POINT_PROMPT.size()), POINT_PROMPT);
    EXPECT_EQ(run.out.find("Pixel color is 5"), std::string::npos);
    EXPECT_EQ(run.out.find("All done."), std::string::npos);
}

TEST(SeamTest, AWriteThatFailsWithoutAReasonIsReportedWithoutOne)
{
    scripted_output out{"Enter image file name :", 0};
    const outcome run = run_dialogue("uniform.txt\n-1,-1\n", out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarzel: write error\n");
}

TEST(SeamTest, AnImageReadThatFailsWithoutAReasonIsReportedAsAnInputOutputError)
{
    served["failing.txt"] = served_file{"3 3\n00", 0};
    scripted_output out{"no write fails", 0};
    const outcome run = run_dialogue("failing.txt\n-1,-1\n", out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Enter image file name :Error initializing the image.\n");
    EXPECT_EQ(run.err, "Error reading data file: " + std::string(std::strerror(EIO)) + "\n");
}

}  // namespace
