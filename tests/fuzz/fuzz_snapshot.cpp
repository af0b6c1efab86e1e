// Snapshot files: any bytes load without touching memory outside the program's
// span, and the pointers or program counter follow the type byte.
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/snapshot.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz_write_file("program.vz", data, size);
    std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
    cpu.pc = 0x1234;
    fuzz_check(snapshot_load_file(path) == 0, "an existing file loads");

    if (size < 24) {
        for (uint8_t byte : main_memory.bytes)
            fuzz_check(byte == 0xA5, "short file changes nothing");
        fuzz_check(cpu.pc == 0x1234, "short file keeps pc");
        return 0;
    }
    uint16_t start = static_cast<uint16_t>(data[22] | (data[23] << 8));
    size_t stored = size - 24 < 0x10000u - start ? size - 24 : 0x10000u - start;
    fuzz_check(std::memcmp(main_memory.bytes + start, data + 24, stored) == 0, "program bytes");
    uint16_t end = static_cast<uint16_t>(start + stored);
    if (data[21] == 0xF0) {
        fuzz_check(main_memory.bytes[0x78A4] == (start & 0xFF) &&
                       main_memory.bytes[0x78A5] == (start >> 8),
                   "BASIC start pointer");
        fuzz_check(main_memory.bytes[0x78F9] == (end & 0xFF) &&
                       main_memory.bytes[0x78FA] == (end >> 8),
                   "BASIC end pointer");
    } else {
        fuzz_check(cpu.pc == (data[21] == 0xF1 ? start : 0x1234), "program counter");
    }
    // Nothing below the start address changes, apart from the BASIC pointers.
    for (uint32_t a = 0; a < start; a++) {
        bool pointer =
            data[21] == 0xF0 && (a == 0x78A4 || a == 0x78A5 || a == 0x78F9 || a == 0x78FA);
        if (!pointer) fuzz_check(main_memory.bytes[a] == 0xA5, "no write below the start");
    }
    return 0;
}
