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
constexpr uint16_t ARRAYS_START = 0x78FB;
constexpr uint16_t ARRAYS_END = 0x78FD;
// BASIC's stack top, and its entry, where a program's final RET goes back.
constexpr uint16_t BASIC_STACK = 0x78A0;
constexpr uint16_t BASIC_ENTRY = 0x1A19;
constexpr uint16_t RAM_START = 0x7800;
constexpr uint32_t ROM_END = 0x4000; // exclusive
// A header and the 64 KB that a program can fill.
constexpr size_t SNAPSHOT_FILE_MAX = SNAPSHOT_HEADER_BYTES + 0x10000;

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

void snapshot_start_code(uint16_t start) {
    cpu.pc = start;
    cpu.run_state = static_cast<uint8_t>((cpu.run_state & ~(CPU_HALTED | CPU_IM2)) | CPU_IFF1 |
                                         CPU_IFF2 | CPU_IM1);
    const uint16_t stack = static_cast<uint16_t>(main_memory.bytes[BASIC_STACK] |
                                                 main_memory.bytes[BASIC_STACK + 1] << 8);
    if (stack >= RAM_START + 2) {
        cpu.sp = static_cast<uint16_t>(stack - 2);
        store_word(cpu.sp, BASIC_ENTRY);
    }
}

size_t snapshot_place(uint8_t type, uint16_t start, const uint8_t *bytes, size_t count,
                      SnapshotWhen when) {
    // Bytes that would lie past 0xFFFF are dropped, not wrapped to 0x0000.
    size_t room = 0x10000 - start;
    if (count > room) count = room;
    if (count > 0) std::memcpy(main_memory.bytes + start, bytes, count);
    video_bytes_place(start, static_cast<uint32_t>(start + count));
    switch (type) {
    case SNAPSHOT_TYPE_BASIC:
        store_word(BASIC_START, start);
        store_word(BASIC_END, static_cast<uint16_t>(start + count));
        // The old program's variables would lie inside the new one, and the
        // first assignment would move its lines about.
        if (when == SNAPSHOT_WHILE_RUNNING) {
            store_word(ARRAYS_START, static_cast<uint16_t>(start + count));
            store_word(ARRAYS_END, static_cast<uint16_t>(start + count));
        }
        break;
    case SNAPSHOT_TYPE_MACHINE_CODE:
        // Before the first frame (-f) the ROM has made neither BASIC's
        // stack nor the interrupt hook: only the program counter is set.
        if (when == SNAPSHOT_BEFORE_START)
            cpu.pc = start;
        else
            snapshot_start_code(start);
        break;
    default: break;
    }
    return count;
}

int snapshot_check(const char *name, const uint8_t *bytes, size_t size) {
    if (size < static_cast<size_t>(SNAPSHOT_HEADER_BYTES)) {
        std::fprintf(stderr,
                     "tarn: %s: %zu bytes, shorter than a snapshot's %d-byte header; nothing "
                     "loaded\n",
                     name, size, SNAPSHOT_HEADER_BYTES);
        return SNAPSHOT_REFUSED;
    }
    const SnapshotHeader header = snapshot_header_parse(bytes);
    const size_t count = size - SNAPSHOT_HEADER_BYTES;
    const uint32_t end = header.start + static_cast<uint32_t>(count); // exclusive
    if (end > 0x10000) {
        std::fprintf(stderr,
                     "tarn: %s: its %zu bytes from 0x%04X run past 0xFFFF; nothing loaded\n", name,
                     count, header.start);
        return SNAPSHOT_REFUSED;
    }
    // A damaged header with start 0 would otherwise wipe the ROM and leave
    // a machine that no longer answers.
    if (count > 0 && header.start < ROM_END && config.write_to_rom != 1) {
        std::fprintf(stderr,
                     "tarn: %s: its bytes 0x%04X-0x%04X would overwrite the system ROM "
                     "(0x0000-0x3FFF, WRITE TO ROM is off); nothing loaded\n",
                     name, header.start, end - 1);
        return SNAPSHOT_REFUSED;
    }
    return SNAPSHOT_LOADED;
}

int snapshot_load_bytes(const char *name, const uint8_t *bytes, size_t size, SnapshotWhen when) {
    const int checked = snapshot_check(name, bytes, size);
    if (checked != SNAPSHOT_LOADED) return checked;
    const SnapshotHeader header = snapshot_header_parse(bytes);
    const size_t count = size - SNAPSHOT_HEADER_BYTES;
    if (header.type != SNAPSHOT_TYPE_BASIC && header.type != SNAPSHOT_TYPE_MACHINE_CODE)
        std::fprintf(stderr,
                     "tarn: %s: type 0x%02X is neither BASIC (0xF0) nor machine code (0xF1); "
                     "its bytes are loaded, nothing else is set\n",
                     name, header.type);
    snapshot_place(header.type, header.start, bytes + SNAPSHOT_HEADER_BYTES, count, when);
    return SNAPSHOT_LOADED;
}

int snapshot_load_file(const char *path, SnapshotWhen when) {
    std::vector<uint8_t> bytes;
    switch (media_file_read_all(path, SNAPSHOT_FILE_MAX, bytes)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_TOO_LARGE:
        std::fprintf(stderr,
                     "tarn: %s: larger than %zu bytes, more than a snapshot can put in memory; "
                     "nothing loaded\n",
                     path, SNAPSHOT_FILE_MAX);
        return SNAPSHOT_REFUSED;
    default: return SNAPSHOT_UNOPENABLE;
    }
    return snapshot_load_bytes(path, bytes.data(), bytes.size(), when);
}

void snapshot_load(const char *path) {
    if (snapshot_load_file(path, SNAPSHOT_BEFORE_START) != SNAPSHOT_LOADED) std::exit(1);
}
