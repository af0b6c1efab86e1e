// ".VZ" program snapshots: a 24-byte header and the program bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SNAPSHOT_HEADER_BYTES = 24;
constexpr int SNAPSHOT_NAME_BYTES = 17;
constexpr uint8_t SNAPSHOT_TYPE_BASIC = 0xF0;
constexpr uint8_t SNAPSHOT_TYPE_MACHINE_CODE = 0xF1;

// The header as the file holds it.
struct SnapshotHeader {
    char magic[4];
    char name[SNAPSHOT_NAME_BYTES]; // zero-padded, not always terminated
    uint8_t type;
    uint16_t start;
};

// Reads the fields from the first 24 bytes of a file.
SnapshotHeader snapshot_header_parse(const uint8_t *bytes);

// Writes the fields as the first 24 bytes of a file.
void snapshot_header_build(const SnapshotHeader &header, uint8_t *bytes);

// Puts program bytes into memory from `start` on (bytes that would lie past
// 0xFFFF are dropped), then sets the BASIC pointers (type 0xF0) or the
// program counter (type 0xF1). Returns the number of bytes stored.
size_t snapshot_place(uint8_t type, uint16_t start, const uint8_t *bytes, size_t count);

// Loads the file into memory; 0 on success, 1 when it cannot be opened
// (the machine is then left as it was).
int snapshot_load_file(const char *path);

// The command line's load: a file that cannot be opened ends the process
// with exit status 1.
void snapshot_load(const char *path);
