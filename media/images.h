// System ROM, DOS ROM, cartridge and font images.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/places.h"

// Loads the system ROM (and the DOS ROM when enabled) named in the settings.
// system_rom_missing tells whether the last load found no system ROM (an
// empty file counts as none); system_rom_size is the file's size in bytes
// (-1 when it could not be opened). A shorter one reads 0xFF past its end.
constexpr int SYSTEM_ROM_BYTES = 0x4000;
void system_roms_load();
extern uint8_t system_rom_missing;
extern long system_rom_size;

// The ROM files the last load used, for the user to see.
struct RomInUse {
    char path[PLACES_PATH_SIZE]; // the file opened; "" when none was
    uint8_t found;               // 1 when the file was opened (and loaded)
    uint8_t free;                // 1 when it is the project's free ROM or DOS
};
extern RomInUse system_rom_in_use;
extern RomInUse dos_rom_in_use;

// Where the ROMs named in the settings come from, without loading them
// (as the next reset would find them).
void system_roms_find(RomInUse &system_rom, RomInUse &dos_rom);

// True when the 16 KB system ROM image is the project's free ROM.
bool rom_is_free(const uint8_t *image, size_t size);
void image_load(uint16_t address, const char *path);
void font_load(const char *path);
