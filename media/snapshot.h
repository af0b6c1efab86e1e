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

// When a program is loaded. Before the first frame (-f) the ROM's own start
// sets up BASIC's variables afterwards; into a running machine a BASIC
// program is left as CLOAD leaves one: no variables, no arrays, both right
// after the program.
enum SnapshotWhen { SNAPSHOT_BEFORE_START, SNAPSHOT_WHILE_RUNNING };

// Results of the loaders.
constexpr int SNAPSHOT_LOADED = 0;
constexpr int SNAPSHOT_UNOPENABLE = 1;
constexpr int SNAPSHOT_REFUSED = 2; // one line on standard error said why

// Puts program bytes into memory from `start` on (bytes that would lie past
// 0xFFFF are dropped), then sets the BASIC pointers (type 0xF0) or starts
// the machine code (type 0xF1: into a running machine as snapshot_start_code
// does, before the first frame by its program counter alone). Returns the
// number of bytes stored.
size_t snapshot_place(uint8_t type, uint16_t start, const uint8_t *bytes, size_t count,
                      SnapshotWhen when);

// Starts machine code at `start` as the machine does when it is run from
// BASIC: interrupts on in mode 1, not halted, the stack at BASIC's
// (the word at 0x78A0, when it is in RAM) with BASIC's entry 0x1A19 as the
// return address. Other registers stay as they were.
void snapshot_start_code(uint16_t start);

// Whether a whole snapshot file held in `bytes` can be loaded: SNAPSHOT_LOADED,
// or SNAPSHOT_REFUSED after one line on standard error (see below).
int snapshot_check(const char *name, const uint8_t *bytes, size_t size);

// Loads a whole snapshot file held in `bytes`; `name` is for messages.
// Refused, with one line on standard error and nothing changed: a file
// shorter than the header, bytes that would land in the system ROM
// (0x0000-0x3FFF) while WRITE TO ROM is off, and bytes past 0xFFFF. A type
// other than 0xF0/0xF1 is loaded with one line of warning.
int snapshot_load_bytes(const char *name, const uint8_t *bytes, size_t size, SnapshotWhen when);

// Reads and loads the file; SNAPSHOT_UNOPENABLE when it cannot be opened or
// read (the machine is then left as it was).
int snapshot_load_file(const char *path, SnapshotWhen when);

// The command line's load: a file that cannot be opened or is refused ends
// the process with exit status 1.
void snapshot_load(const char *path);
