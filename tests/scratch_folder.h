// A private folder for the files a test, fuzz or benchmark program writes.
//
// It is made below TMPDIR, or the system's temporary folder when TMPDIR
// is unset, and never anywhere else: a TMPDIR that is no folder ends the
// program, as a test writes only where it is told to. Its name is chosen
// at random when the program starts, and only its owner may enter it;
// mkdtemp fails rather than reuse anything that is already there, so no
// file or link planted beforehand is ever followed. It is removed, with everything in it, when the program ends
// through exit or a return from main.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>  // mkdtemp

namespace scratch {

inline std::string &folder_path()
{
    static std::string path;
    return path;
}

inline void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_path(), ignored);
}

// The folder's path, ending with a '/'. Ends the program when no folder
// can be made, since nothing it does could then be trusted.
inline const std::string &folder()
{
    std::string &path = folder_path();
    if (path.empty()) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            std::fprintf(stderr, "TMPDIR names no folder: %s\n", error.message().c_str());
            std::exit(2);
        }
        std::string pattern = (base / "quarzel-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("cannot make a private temporary folder");
            std::exit(2);
        }
        path = std::string(name.data()) + "/";
        std::atexit(remove_folder);
    }
    return path;
}

// The path of a file called name in the folder.
inline std::string file(const std::string &name)
{
    return folder() + name;
}

// Write size bytes of data to the file at path, opened with mode ("wb"
// to make it anew, "ab" to add to it). Returns false when any of it
// could not be written.
inline bool write_file(const std::string &path, const void *data, std::size_t size, const char *mode = "wb")
{
    std::FILE *out = std::fopen(path.c_str(), mode);
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

}  // namespace scratch
