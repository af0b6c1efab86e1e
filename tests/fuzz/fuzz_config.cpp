// The settings file: a whole record loads byte for byte, a shorter one takes
// each byte from the file or from the defaults, and both ROM names come out
// terminated inside their fields.
#include "config/config.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool moved = chdir(fuzz_scratch_dir()) == 0;
    fuzz_check(moved, "scratch folder");
    // What an empty file gives: the defaults.
    static MachineConfig defaults = [] {
        static const uint8_t none = 0;
        fuzz_write_file("tarn.cfg", &none, 0);
        config_load();
        return config;
    }();
    fuzz_write_file("tarn.cfg", data, size);
    std::memset(&config, 0xA5, sizeof config);
    config_load();
    fuzz_check(strnlen(config.rom_file, sizeof config.rom_file) < sizeof config.rom_file,
               "ROM name terminated");
    fuzz_check(strnlen(config.dos_rom_file, sizeof config.dos_rom_file) <
                   sizeof config.dos_rom_file,
               "DOS ROM name terminated");
    const uint8_t *record = reinterpret_cast<const uint8_t *>(&config);
    const uint8_t *fallback = reinterpret_cast<const uint8_t *>(&defaults);
    const bool whole = size >= sizeof config;
    for (size_t i = 0; i < sizeof config; i++) {
        bool name_end = i == offsetof(MachineConfig, rom_file) + CONFIG_FILE_NAME_SIZE - 1 ||
                        i == offsetof(MachineConfig, dos_rom_file) + CONFIG_FILE_NAME_SIZE - 1;
        if (name_end) continue;
        if (whole)
            fuzz_check(record[i] == data[i], "record bytes");
        else
            fuzz_check((i < size && record[i] == data[i]) || record[i] == fallback[i],
                       "record bytes from the file or the defaults");
    }
    return 0;
}
