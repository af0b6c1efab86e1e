// State files: the machine's chunk stream in a file of our own.
//
//   offset  size  contents (little-endian)
//   0       8     "TARNSTAT"
//   8       2     format version (refused when newer than this TARN reads)
//   10      2     0
//   12      4     length of the chunk stream
//   16      4     CRC-32 of the chunk stream
//   20      4     length of the compressed stream that follows
//   24      ...   the chunk stream, zlib-compressed; nothing after it
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t STATE_HEADER_SIZE = 24;
// Well above the largest machine (64 KB, the graphics banks, 4 MB of expansion).
constexpr size_t STATE_MAX_STREAM = 8u << 20;
constexpr size_t STATE_MAX_FILE = 16u << 20;

// The file's bytes for the machine as it is now; false (and no bytes) when
// they could not be packed.
bool state_encode(std::vector<uint8_t> *file);
// Puts a file's bytes in place; on a refusal the machine is left exactly as
// it was and `reason` says why (one line without a newline).
int state_decode(const uint8_t *bytes, size_t count, std::string *reason, std::string *warnings);

// Written beside the name and renamed into place. 0 when written.
int state_save_file(const char *path, std::string *reason);
int state_load_file(const char *path, std::string *reason, std::string *warnings);

// The same, with their one line (and any warnings) on standard error.
int state_save_reported(const char *path);
int state_load_reported(const char *path);
