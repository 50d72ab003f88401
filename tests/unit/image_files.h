// Loading test images from text, and catching what the modules print.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct load_outcome {
    int result;
    std::string errors;  // what the loader wrote to the standard error stream
};

// Load text as an image file. The dimensions are first set to 0 x 0, as
// at start-up, so that a header number that is missing reads as 0.
load_outcome load_image(const std::string &text);

// Load text as an image file over the image loaded before, as a second
// load in the same run would: a header number that is missing keeps the
// earlier image's dimension.
load_outcome load_image_over(const std::string &text);

// The text of an image file with rows lines of cols copies of pixel.
std::string uniform_image(int rows, int cols, char pixel);

// What display_image writes.
std::string shown_image();

// What running f writes to standard output.
template <typename F>
std::string printed_by(F f)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
