// ".VZ" snapshots: the program bytes go straight into memory, then the BASIC
// pointers or the program counter are set by the type byte.
#include "media/snapshot.h"

#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "shell/shell_state.h"

#include "media/media_file.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr uint32_t VIDEO_START = 0x7000;
constexpr uint32_t VIDEO_END = 0x7800; // exclusive
constexpr uint32_t EXT_BANK_SIZE = 0x800;

// Bytes loaded into video memory go where the processor and the picture read
// them: with an extended-graphics board that is the board's selected bank.
// The copy in MainMemory stays, as a processor write leaves one too.
void video_bytes_place(uint32_t start, uint32_t end) {
    const uint32_t from = std::max(start, VIDEO_START);
    const uint32_t to = std::min(end, VIDEO_END);
    if (from >= to) return;
    if (config.extended_gfx > 0)
        std::memcpy(ext_video_ram.bytes + (ext_gfx_register & 3) * EXT_BANK_SIZE +
                        (from - VIDEO_START),
                    main_memory.bytes + from, to - from);
    redraw_countdown = 2;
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
    video_bytes_place(start, static_cast<uint32_t>(start + count));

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
