// Writing a result file without harming what its path names. A regular file
// (or a path where nothing is yet) is written as a new file beside it and
// renamed into place only once complete, so that a failed write leaves the
// old file as it was and no half-written one. Anything else (a device, a
// FIFO, a symbolic link) is written in place and never removed.
#pragma once
#include <cstdio>
#include <string>

struct OutputFile {
    FILE *file = nullptr;
    std::string path;
    std::string temporary; // empty when writing in place
};

// Opens for writing; nullptr when it cannot.
FILE *output_file_open(OutputFile &out, const char *path);

// Opens for writing a file the user names as new, or to be replaced when
// `replace` is set: never in place. A symbolic link, a folder or another
// non-regular file is refused, and so is an existing file unless `replace`;
// nullptr then, with the reason in *why. A private file is readable and
// writable by its owner only, from the moment it is made.
FILE *output_file_create(OutputFile &out, const char *path, bool replace, std::string *why,
                         bool private_file = false);

// Closes the file. When `written` is false or the close fails, the
// temporary file is removed and the path keeps what it held; otherwise the
// temporary file takes the path's place. 0 when the file was written.
int output_file_close(OutputFile &out, bool written);
