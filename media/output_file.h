// Writing a result file without harming what its path names. A regular file
// (or a path where nothing is yet) is written as a new file beside it and
// renamed into place only once complete, so that a failed write leaves the
// old file as it was and no half-written one. Anything else (a device, a
// FIFO, a symbolic link) is written in place and never removed.
#pragma once
#include <cstdint>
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

// Gives the file `path` names exactly `size` bytes, as the user expects of a
// file they named to be replaced:
// - a symbolic link is followed and the file it names is replaced (the link
//   stays a link);
// - a regular file is written whole beside it and renamed into place, with
//   its mode and its owner; when the new file could not keep the owner, or
//   the file has other names (hard links) a rename would part it from, the
//   bytes are written into the file itself instead, once a complete copy
//   of them sits beside it (kept there, and named in `message`, when the
//   write in place fails);
// - a device or FIFO is written in place and never removed.
// false, with `message` saying why, when the bytes are not all written.
bool output_file_replace(const char *path, const uint8_t *bytes, size_t size, std::string &message);
