// Snapshot files: any bytes either load without touching memory outside the
// program's span, with the pointers or program counter following the type
// byte, or are refused (short, over the ROM, past 0xFFFF) changing nothing.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/snapshot.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz_write_file("program.vz", data, size);
    std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
    cpu.pc = 0x1234;
    memory_setting_set(&MachineConfig::write_to_rom, 0);
    static FILE *const quiet = std::freopen("/dev/null", "w", stderr); // the refusals' lines
    (void)quiet;
    const int result = snapshot_load_file(path, SNAPSHOT_BEFORE_START);

    const uint16_t start = size >= 24 ? static_cast<uint16_t>(data[22] | (data[23] << 8)) : 0;
    const size_t count = size >= 24 ? size - 24 : 0;
    const bool refused = size < 24 || start + count > 0x10000u || (count > 0 && start < 0x4000);
    fuzz_check(result == (refused ? SNAPSHOT_REFUSED : SNAPSHOT_LOADED), "refused or loaded");
    if (refused) {
        for (uint8_t byte : main_memory.bytes) fuzz_check(byte == 0xA5, "refused: no change");
        fuzz_check(cpu.pc == 0x1234, "refused: pc kept");
        return 0;
    }
    fuzz_check(std::memcmp(main_memory.bytes + start, data + 24, count) == 0, "program bytes");
    uint16_t end = static_cast<uint16_t>(start + count);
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
