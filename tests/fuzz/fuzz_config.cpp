// The settings file: a record of any length loads as far as it goes, and
// both ROM names come out terminated inside their fields.
#include "config/config.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool moved = chdir(fuzz_scratch_dir()) == 0;
    fuzz_check(moved, "scratch folder");
    fuzz_write_file("tarn.cfg", data, size);
    std::memset(&config, 0xA5, sizeof config);
    config_load();
    fuzz_check(strnlen(config.rom_file, sizeof config.rom_file) < sizeof config.rom_file,
               "ROM name terminated");
    fuzz_check(strnlen(config.dos_rom_file, sizeof config.dos_rom_file) <
                   sizeof config.dos_rom_file,
               "DOS ROM name terminated");
    const uint8_t *record = reinterpret_cast<const uint8_t *>(&config);
    size_t taken = size < sizeof config ? size : sizeof config;
    for (size_t i = 0; i < taken; i++) {
        bool name_end = i == offsetof(MachineConfig, rom_file) + CONFIG_FILE_NAME_SIZE - 1 ||
                        i == offsetof(MachineConfig, dos_rom_file) + CONFIG_FILE_NAME_SIZE - 1;
        if (!name_end) fuzz_check(record[i] == data[i], "record bytes");
    }
    return 0;
}
