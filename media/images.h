// System ROM, DOS ROM, cartridge and font images.
#pragma once
#include <cstdint>

// Loads the system ROM (and the DOS ROM when enabled) named in the settings.
// system_rom_missing tells whether the last load found no system ROM.
void system_roms_load();
extern uint8_t system_rom_missing;
void image_load(uint16_t address, const char *path);
void font_load(const char *path);
