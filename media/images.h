// System ROM, DOS ROM, cartridge and font images.
#pragma once
#include <cstdint>

void system_roms_load();
void image_load(uint16_t address, const char *path);
void font_load(const char *path);
