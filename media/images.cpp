// Raw image files loaded into memory or the character generator.
#include "media/images.h"

#include "media/media_file.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "config/config.h"
#include "machine/memory.h"
#include "video/renderer.h"

namespace {

constexpr int DOS_ROM_SIZE = 10240;
constexpr uint16_t DOS_ROM_ADDRESS = 0x4000;
constexpr int CARTRIDGE_BLANK_SIZE = 0x2000;

// A directory would load as an all-0xFF image; it counts as missing.
FILE *image_open(const char *path) {
    if (!path || !*path) return nullptr;
    return media_file_open(path, "rb");
}

// The settings name fields need not be terminated; never read past them.
FILE *image_open_field(const char (&field)[CONFIG_FILE_NAME_SIZE]) {
    char name[CONFIG_FILE_NAME_SIZE + 1];
    size_t length = strnlen(field, CONFIG_FILE_NAME_SIZE);
    std::memcpy(name, field, length);
    name[length] = '\0';
    return image_open(name);
}

// Exactly size bytes; those past the end of the file read as 0xFF.
void rom_read(FILE *file, uint8_t *destination, int size) {
    size_t got = std::fread(destination, 1, size, file);
    std::memset(destination + got, 0xFF, size - got);
}

} // namespace

uint8_t system_rom_missing;
long system_rom_size;

void system_roms_load() {
    FILE *file = image_open_field(config.rom_file);
    system_rom_size = -1;
    if (file != nullptr) {
        struct stat info;
        // A device or a pipe tells no size: taken as whole.
        system_rom_size = fstat(fileno(file), &info) != 0 ? -1
                          : S_ISREG(info.st_mode)         ? long(info.st_size)
                                                          : SYSTEM_ROM_BYTES;
        // An empty file (one cut to nothing, a name made by mistake) is no ROM.
        if (system_rom_size == 0) {
            std::fclose(file);
            file = nullptr;
        }
    }
    system_rom_missing = file == nullptr;
    if (!file) return;
    rom_read(file, &main_memory.bytes[0], SYSTEM_ROM_BYTES);
    std::fclose(file);
    std::memset(&main_memory.bytes[DOS_ROM_ADDRESS], 0x7F, CARTRIDGE_BLANK_SIZE);
    if (config.dos_rom_enabled != 1) return;
    file = image_open_field(config.dos_rom_file);
    if (!file) return;
    rom_read(file, &main_memory.bytes[DOS_ROM_ADDRESS], DOS_ROM_SIZE);
    std::fclose(file);
}

void image_load(uint16_t address, const char *path) {
    FILE *file = image_open(path);
    if (!file) return;
    // Up to 0xFFFF and no further: no wrap to 0x0000.
    size_t got = std::fread(&main_memory.bytes[address], 1, 0x10000 - address, file);
    (void)got;
    std::fclose(file);
}

void font_load(const char *path) {
    FILE *file = image_open(path);
    if (!file) return;
    size_t got = std::fread(glyph_table.bytes, 1, sizeof glyph_table.bytes, file);
    (void)got;
    std::fclose(file);
    // The text rows take the new glyphs from the next line drawn on, wherever
    // the beam is.
    video_text_glyphs_check();
}
