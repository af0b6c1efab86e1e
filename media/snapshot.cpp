// ".VZ" snapshots: the program bytes go straight into memory, then the BASIC
// pointers or the program counter are set by the type byte.
#include "media/snapshot.h"

#include "machine/memory.h"
#include "machine/reset.h"

#include "media/media_file.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int HEADER_BYTES = 24;
constexpr int TYPE_OFFSET = 21;
constexpr int START_OFFSET = 22;
constexpr uint8_t TYPE_BASIC = 0xF0;
constexpr uint8_t TYPE_MACHINE_CODE = 0xF1;
constexpr uint16_t BASIC_START = 0x78A4;
constexpr uint16_t BASIC_END = 0x78F9;

void store_word(uint16_t address, uint16_t value) {
    main_memory.bytes[address] = static_cast<uint8_t>(value);
    main_memory.bytes[address + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

int snapshot_load_file(const char *path) {
    FILE *file = media_file_open(path, "rb");
    if (file == nullptr) return 1;
    uint8_t header[HEADER_BYTES];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        return 0;
    }
    uint16_t start = static_cast<uint16_t>(header[START_OFFSET] | (header[START_OFFSET + 1] << 8));
    // Bytes that would lie past 0xFFFF are dropped, not wrapped to 0x0000.
    size_t room = 0x10000 - start;
    size_t count = std::fread(main_memory.bytes + start, 1, room, file);
    std::fclose(file);

    switch (header[TYPE_OFFSET]) {
    case TYPE_BASIC:
        store_word(BASIC_START, start);
        store_word(BASIC_END, static_cast<uint16_t>(start + count));
        break;
    case TYPE_MACHINE_CODE: cpu.pc = start; break;
    default: break;
    }
    return 0;
}

void snapshot_load(const char *path) {
    if (snapshot_load_file(path) != 0) std::exit(1);
}
