/*
 * Reports the settings file and the ROMs that apply, as labelled lines. The settings are loaded
 * first and both ROMs looked up next; the mode in places then decides how a missing ROM is
 * explained and whether the ROM folders are listed at the end.
 */
#include "shell/where.h"

#include "config/config.h"
#include "config/places.h"
#include "media/images.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A relative path as the absolute one it stands for here.
void print_path(FILE *out, const char *path) {
    char folder[PATH_MAX];
    // If the working folder cannot be had, a relative path is printed as it stands.
    if (path[0] != '/' && getcwd(folder, sizeof folder))
        fprintf(out, "%s/%s", folder, path);
    else
        fputs(path, out);
}

void print_name(FILE *out, const char (&field)[CONFIG_FILE_NAME_SIZE]) {
    // The bounded length keeps the print inside the field even when no terminating zero is in it.
    fprintf(out, "\"%.*s\"", int(strnlen(field, sizeof field)), field);
}

// other_words: what a ROM that is not the free one is called; nullptr
// when that cannot be told (a DOS file may be a copy of the free one).
void print_rom(FILE *out, const char *label, const RomInUse &rom, const char *free_words,
               const char *other_words, const char (&field)[CONFIG_FILE_NAME_SIZE]) {
    fprintf(out, "%s: ", label);
    if (rom.found) {
        print_path(out, rom.path);
        // A null other_words leaves a ROM that is not free with its path alone.
        if (rom.free || other_words) fprintf(out, " (%s)", rom.free ? free_words : other_words);
        fputc('\n', out);
        return;
    }
    fputs("none (", out);
    print_name(out, field);
    if (places.mode == PLACES_WORKING_FOLDER) {
        fputs(" cannot be opened)\n", out);
        return;
    }
    fputs(" is not in ", out);
    fputs(places.user_data[0] ? places.user_data : "a user data folder (no home folder)", out);
    fputs(", and no free one stands in for it)\n", out);
}

} // namespace

void where_print(FILE *out) {
    // Comes first because the file names and the DOS switch used below are read from config.
    config_peek();
    RomInUse system_rom, dos_rom;
    system_roms_find(system_rom, dos_rom);
    if (places.mode == PLACES_WORKING_FOLDER)
        fprintf(out, "mode: working folder (it holds \"%s\")\n", PLACES_WORKING_ROM);
    else
        fputs("mode: installed (the working folder holds no \"vzrom.v20\")\n", out);
    fputs("settings: ", out);
    if (places.config_path[0]) {
        print_path(out, places.config_path);
        struct stat info;
        // Peeking creates no file, so one that does not exist yet is still missing here.
        fputs(stat(places.config_path, &info) == 0 ? "\n"
                                                   : " (made with the defaults at the start)\n",
              out);
    } else {
        fputs("none (no home folder; the defaults are used and nothing is saved)\n", out);
    }
    print_rom(out, "system ROM", system_rom, "the free ROM", "your own", config.rom_file);
    // Any value but 1 counts as off, whatever the lookup found. The next case covers an installed
    // setup where the system ROM found is not the free one, which by itself explains the missing
    // DOS ROM.
    if (config.dos_rom_enabled != 1)
        fputs("DOS ROM: off in the settings\n", out);
    else if (!dos_rom.found && system_rom.found && !system_rom.free &&
             places.mode == PLACES_INSTALLED && places.installed_data[0])
        fputs("DOS ROM: none (the free DOS works only with the free ROM)\n", out);
    else
        print_rom(out, "DOS ROM", dos_rom, "the free DOS", nullptr, config.dos_rom_file);
    // In working-folder mode neither folder is listed.
    if (places.mode == PLACES_INSTALLED) {
        fprintf(out, "your ROMs: %s\n",
                places.user_data[0] ? places.user_data : "none (no home folder)");
        fprintf(out, "free ROMs: %s\n",
                places.installed_data[0] ? places.installed_data
                                         : "not installed beside the program");
    }
}
