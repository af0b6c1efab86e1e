// System ROM, DOS ROM, cartridge and font images.
#pragma once
#include <cstdint>

// Loads the system ROM (and the DOS ROM when enabled) named in the settings.
// system_rom_missing tells whether the last load found no system ROM (an
// empty file counts as none); system_rom_size is the file's size in bytes
// (-1 when it could not be opened). A shorter one reads 0xFF past its end.
constexpr int SYSTEM_ROM_BYTES = 0x4000;
void system_roms_load();
extern uint8_t system_rom_missing;
extern long system_rom_size;
void image_load(uint16_t address, const char *path);
void font_load(const char *path);
