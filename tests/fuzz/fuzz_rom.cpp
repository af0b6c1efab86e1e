// ROM and cartridge images: the first input byte chooses the loader (system
// ROMs from the settings names, or image_load at an address taken from the
// next two bytes); the loaded bytes and the untouched areas are checked.
#include "config/config.h"
#include "machine/memory.h"
#include "media/images.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const char *path = fuzz_write_file("image.rom", data + 3, size - 3);
    size_t n = size - 3;
    const uint8_t *bytes = data + 3;
    std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
    if (data[0] & 1) {
        std::snprintf(config.rom_file, sizeof config.rom_file, "%s", path);
        std::snprintf(config.dos_rom_file, sizeof config.dos_rom_file, "%s", path);
        config.dos_rom_enabled = (data[0] & 2) ? 1 : 0;
        system_roms_load();
        for (size_t a = 0; a < 0x4000; a++)
            fuzz_check(main_memory.bytes[a] == (a < n ? bytes[a] : 0xFF), "system ROM");
        for (size_t a = 0x4000; a < 0x6800; a++) {
            uint8_t want = a < 0x6000 ? 0x7F : 0xA5;
            if (config.dos_rom_enabled) want = a - 0x4000 < n ? bytes[a - 0x4000] : 0xFF;
            fuzz_check(main_memory.bytes[a] == want, "cartridge area");
        }
        for (size_t a = 0x6800; a < 0x10000; a++)
            fuzz_check(main_memory.bytes[a] == 0xA5, "RAM untouched by the reset load");
    } else {
        uint16_t address = static_cast<uint16_t>(data[1] | (data[2] << 8));
        image_load(address, path);
        size_t stored = n < 0x10000u - address ? n : 0x10000u - address;
        for (size_t a = 0; a < 0x10000; a++) {
            bool inside = a >= address && a < address + stored;
            fuzz_check(main_memory.bytes[a] == (inside ? bytes[a - address] : 0xA5), "image bytes");
        }
    }
    return 0;
}
