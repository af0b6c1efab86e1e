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
    MEDIA_FILE_READ_FAILED, // a read error, or a pipe that sent nothing for a while
};

// How long a pipe or device may keep a reader waiting for its next bytes.
// A FIFO without a writer reads as empty at once.
constexpr int MEDIA_FILE_WAIT_MS = 2000;

// A file as read once, so that a pipe or /dev/stdin is not used up by a
// first look before the real read.
struct MediaFileData {
    std::vector<uint8_t> bytes;
    bool whole = false;   // bytes hold the whole file
    bool regular = false; // a regular file, which can be opened again by name
    long long size = 0;   // the file's size (bytes.size() when not regular)
};

// Reads a file once. A regular file larger than max_bytes gives its first
// max_bytes bytes with `whole` false; anything else larger than max_bytes is
// TOO_LARGE. Pipes and devices are read without ever blocking for more than
// MEDIA_FILE_WAIT_MS at a time.
MediaFileRead media_file_read(const char *path, size_t max_bytes, MediaFileData &data);

// Reads a whole file of at most max_bytes into `bytes`; a larger file is
// refused before any of it is read, so a huge file costs nothing.
MediaFileRead media_file_read_all(const char *path, size_t max_bytes, std::vector<uint8_t> &bytes);
