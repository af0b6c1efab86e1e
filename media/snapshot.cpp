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
#include <vector>

namespace {

constexpr int NAME_OFFSET = 4;
constexpr int TYPE_OFFSET = 21;
constexpr int START_OFFSET = 22;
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

SnapshotHeader snapshot_header_parse(const uint8_t *bytes) {
    SnapshotHeader header;
    std::memcpy(header.magic, bytes, sizeof header.magic);
    std::memcpy(header.name, bytes + NAME_OFFSET, sizeof header.name);
    header.type = bytes[TYPE_OFFSET];
    header.start = static_cast<uint16_t>(bytes[START_OFFSET] | (bytes[START_OFFSET + 1] << 8));
    return header;
}

void snapshot_header_build(const SnapshotHeader &header, uint8_t *bytes) {
    std::memcpy(bytes, header.magic, sizeof header.magic);
    std::memcpy(bytes + NAME_OFFSET, header.name, sizeof header.name);
    bytes[TYPE_OFFSET] = header.type;
    bytes[START_OFFSET] = static_cast<uint8_t>(header.start);
    bytes[START_OFFSET + 1] = static_cast<uint8_t>(header.start >> 8);
}

size_t snapshot_place(uint8_t type, uint16_t start, const uint8_t *bytes, size_t count) {
    // Bytes that would lie past 0xFFFF are dropped, not wrapped to 0x0000.
    size_t room = 0x10000 - start;
    if (count > room) count = room;
    if (count > 0) std::memcpy(main_memory.bytes + start, bytes, count);
    video_bytes_place(start, static_cast<uint32_t>(start + count));
    switch (type) {
    case SNAPSHOT_TYPE_BASIC:
        store_word(BASIC_START, start);
        store_word(BASIC_END, static_cast<uint16_t>(start + count));
        break;
    case SNAPSHOT_TYPE_MACHINE_CODE: cpu.pc = start; break;
    default: break;
    }
    return count;
}

int snapshot_load_file(const char *path) {
    FILE *file = media_file_open(path, "rb");
    if (file == nullptr) return 1;
    uint8_t bytes[SNAPSHOT_HEADER_BYTES];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        std::fclose(file);
        return 0;
    }
    SnapshotHeader header = snapshot_header_parse(bytes);
    std::vector<uint8_t> program(0x10000 - header.start);
    size_t count = std::fread(program.data(), 1, program.size(), file);
    std::fclose(file);
    snapshot_place(header.type, header.start, program.data(), count);
    return 0;
}

void snapshot_load(const char *path) {
    if (snapshot_load_file(path) != 0) std::exit(1);
}
