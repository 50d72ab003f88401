/*
 * Each text becomes a file of its own, goes through init_image and is removed right after, with
 * the loader's messages captured in between. load_image is load_image_over after a first load of 0
 * x 0, whose messages stay out of the outcome.
 */
#include "image_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "image.h"
#include "scratch_folder.h"

namespace {

std::string write_temp_file(const std::string &text)
{
    static int serial = 0;
    const std::string path = scratch::file("image" + std::to_string(++serial) + ".txt");
    // Binary mode keeps carriage returns and control characters as given. The stream closes on
    // return, so the text is written out before the loader opens the file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return path;
}

}  // namespace

load_outcome load_image(const std::string &text)
{
    const std::string reset = write_temp_file("0 0\n");
    if (init_image(reset.c_str()) != 0) {
        ADD_FAILURE() << "could not reset the image";
    }
    std::remove(reset.c_str());
    return load_image_over(text);
}

load_outcome load_image_over(const std::string &text)
{
    const std::string path = write_temp_file(text);
    testing::internal::CaptureStderr();
    const int result = init_image(path.c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    return {result, errors};
}

std::string uniform_image(int rows, int cols, char pixel)
{
    std::string text = std::to_string(rows) + " " + std::to_string(cols) + "\n";
    for (int row = 0; row < rows; ++row) {
        text.append(static_cast<std::size_t>(cols), pixel);
        text += '\n';
    }
    return text;
}

std::string shown_image()
{
    return printed_by([] { display_image(); });
}
