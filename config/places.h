// Where TARN keeps its settings and finds its ROMs.
//
// A working folder that holds "vzrom.v20" is used as it always was: the
// settings file and the ROM names in it are relative to that folder. Started
// anywhere else, TARN runs as an installed program and writes nothing into
// the folder it was started from: the settings live in the user's
// configuration folder, and the ROMs come from the user's data folder, then
// the free ROMs installed with the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t PLACES_PATH_SIZE = 4096;

// The file in the working folder that keeps the working-folder layout.
constexpr const char *PLACES_WORKING_ROM = "vzrom.v20";
// The free ROMs' names in the installed data folder.
constexpr const char *PLACES_FREE_ROM = "tarnrom.bin";
constexpr const char *PLACES_FREE_DOS = "tarndos.bin";

enum PlacesMode : uint8_t { PLACES_WORKING_FOLDER, PLACES_INSTALLED };

struct Places {
    PlacesMode mode = PLACES_WORKING_FOLDER;
    // The settings file ("tarn.cfg" in the working folder, or
    // $XDG_CONFIG_HOME/tarn/tarn.cfg); "" when installed without a home.
    char config_path[PLACES_PATH_SIZE] = "tarn.cfg";
    char user_data[PLACES_PATH_SIZE] = "";      // $XDG_DATA_HOME/tarn; "" without a home
    char installed_data[PLACES_PATH_SIZE] = ""; // share/tarn beside the program; "" if absent
};

extern Places places;

// Chooses the mode from the working folder and fills in the folders from the
// environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME) and the program's own
// location. Called once by the program before the settings are loaded;
// until then everything is relative to the working folder.
void places_choose();

enum PlacesRom : uint8_t { PLACES_SYSTEM_ROM, PLACES_DOS_ROM };

// The file to open for a ROM named in the settings, into path; false when
// there is none. In the working folder the name is used as it stands. When
// installed, an absolute name is used as it stands and a relative one is
// looked for in the user's data folder; when that finds nothing, the free
// ROM installed with the program stands in (the free DOS only when
// `free_system_rom` says the system ROM is the free one, the only one that
// works with it).
bool places_rom_path(PlacesRom rom, const char *name, bool free_system_rom,
                     char (&path)[PLACES_PATH_SIZE]);

// Makes the folders leading to path (mode 0700, as the user's own), as
// mkdir -p does; 0 when they are there.
int places_make_parents(const char *path);
