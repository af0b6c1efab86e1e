// Opening the user's files for the devices and loaders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// fopen, except that a directory counts as a file that cannot be opened:
// glibc opens one for reading, and every read then fails quietly.
FILE *media_file_open(const char *path, const char *mode);

enum MediaFileRead {
    MEDIA_FILE_READ_OK,
    MEDIA_FILE_READ_UNOPENABLE,
    MEDIA_FILE_READ_TOO_LARGE,
    MEDIA_FILE_READ_FAILED,
};

// Reads a whole file of at most max_bytes into `bytes`; a larger file is
// refused before any of it is read, so a huge file costs nothing.
MediaFileRead media_file_read_all(const char *path, size_t max_bytes, std::vector<uint8_t> &bytes);
