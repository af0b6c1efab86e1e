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

// Exactly size bytes; those past the end of the file read as 0xFF.
void rom_read(FILE *file, uint8_t *destination, int size) {
    size_t got = std::fread(destination, 1, size, file);
    std::memset(destination + got, 0xFF, size - got);
}

// Opens the ROM that a settings name field stands for, noting its path.
// The name fields need not be terminated; never read past them.
FILE *rom_open(PlacesRom rom, const char (&field)[CONFIG_FILE_NAME_SIZE], bool free_system_rom,
               RomInUse &in_use) {
    in_use = RomInUse{};
    char name[CONFIG_FILE_NAME_SIZE + 1];
    size_t length = strnlen(field, CONFIG_FILE_NAME_SIZE);
    std::memcpy(name, field, length);
    name[length] = '\0';
    if (!places_rom_path(rom, name, free_system_rom, in_use.path)) return nullptr;
    FILE *file = image_open(in_use.path);
    in_use.found = file != nullptr;
    return file;
}

// The free DOS has no mark of its own: it is known by where it was installed.
bool dos_is_installed_free(const char *path) {
    if (!places.installed_data[0]) return false;
    const size_t folder = std::strlen(places.installed_data);
    return std::strncmp(path, places.installed_data, folder) == 0 && path[folder] == '/' &&
           std::strcmp(path + folder + 1, PLACES_FREE_DOS) == 0;
}

// The words the free ROM shows at its start.
constexpr char FREE_ROM_MARK[] = "TARN FREE ROM";

} // namespace

bool rom_is_free(const uint8_t *image, size_t size) {
    const size_t mark = sizeof FREE_ROM_MARK - 1;
    for (size_t i = 0; i + mark <= size; i++)
        if (image[i] == 'T' && std::memcmp(image + i, FREE_ROM_MARK, mark) == 0) return true;
    return false;
}

uint8_t system_rom_missing;
long system_rom_size;
RomInUse system_rom_in_use;
RomInUse dos_rom_in_use;

namespace {

// Reads the system ROM the settings name into system_image and opens the DOS
// ROM that goes with it, noting which files they are. The DOS file, when
// there is one to load, is left open for the caller.
FILE *roms_open(uint8_t *system_image, RomInUse &system_rom, RomInUse &dos_rom) {
    dos_rom = RomInUse{};
    FILE *file = rom_open(PLACES_SYSTEM_ROM, config.rom_file, false, system_rom);
    system_rom_size = -1;
    if (file) {
        struct stat info;
        // A device or a pipe tells no size: taken as whole.
        system_rom_size = fstat(fileno(file), &info) != 0 ? -1
                          : S_ISREG(info.st_mode)         ? long(info.st_size)
                                                          : SYSTEM_ROM_BYTES;
        // An empty file (one cut to nothing, a name made by mistake) is no ROM.
        if (system_rom_size == 0) {
            std::fclose(file);
            file = nullptr;
            system_rom.found = 0;
        }
    }
    if (!file) return nullptr;
    rom_read(file, system_image, SYSTEM_ROM_BYTES);
    std::fclose(file);
    system_rom.free = rom_is_free(system_image, SYSTEM_ROM_BYTES);
    if (config.dos_rom_enabled != 1) return nullptr;
    FILE *dos = rom_open(PLACES_DOS_ROM, config.dos_rom_file, system_rom.free, dos_rom);
    if (dos) dos_rom.free = dos_is_installed_free(dos_rom.path);
    return dos;
}

} // namespace

void system_roms_load() {
    FILE *dos = roms_open(&main_memory.bytes[0], system_rom_in_use, dos_rom_in_use);
    system_rom_missing = !system_rom_in_use.found;
    if (system_rom_missing) return;
    std::memset(&main_memory.bytes[DOS_ROM_ADDRESS], 0x7F, CARTRIDGE_BLANK_SIZE);
    if (!dos) return;
    rom_read(dos, &main_memory.bytes[DOS_ROM_ADDRESS], DOS_ROM_SIZE);
    std::fclose(dos);
}

void system_roms_find(RomInUse &system_rom, RomInUse &dos_rom) {
    static uint8_t image[SYSTEM_ROM_BYTES];
    FILE *dos = roms_open(image, system_rom, dos_rom);
    if (dos) std::fclose(dos);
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
