// Placeholder: idle answers until this device is written.
#include "media/images.h"

void system_roms_load() {}
void image_load(uint16_t, const char *) {}
void font_load(const char *) {}
