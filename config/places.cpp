/*
 * Decides once whether TARN runs from a working folder or as an installed program, and answers
 * later path questions from that choice. places_choose fills the shared places record, which
 * places_rom_path then consults to turn a ROM name from the settings into a path. An empty string
 * in the record means that the location is unavailable, and the code tests for it before joining
 * anything to it. places_make_parents works on the path alone and does not look at the record.
 */
#include "config/places.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARN_DATA_FROM_BIN
#define TARN_DATA_FROM_BIN "../share/tarn"
#endif

Places places;

namespace {

// Joins the parts into out; false (and out empty) when it does not fit.
bool path_join(char (&out)[PLACES_PATH_SIZE], const char *folder, const char *name) {
    const int written = std::snprintf(out, sizeof out, "%s/%s", folder, name);
    // snprintf returns the length the whole text needs, so a result of 4096 already means
    // truncation: the NUL takes one of the 4096 bytes.
    if (written < 0 || size_t(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool is_file(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool is_folder(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Only an absolute path counts: a relative one in these variables is to be
// ignored, as the desktop's conventions say.
const char *absolute_variable(const char *name) {
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

const char *home_folder() {
    if (const char *home = absolute_variable("HOME")) return home;
    // The password database stands in when HOME is unset, empty or relative.
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : nullptr;
}

// $VARIABLE/tarn, or $HOME/fallback/tarn.
void user_folder(char (&out)[PLACES_PATH_SIZE], const char *variable, const char *fallback) {
    out[0] = '\0';
    if (const char *base = absolute_variable(variable)) {
        path_join(out, base, "tarn");
        return;
    }
    const char *home = home_folder();
    if (!home) return;
    char base[PLACES_PATH_SIZE];
    // The first join needs its own buffer, since path_join may not read from the array it writes.
    // If either join fails, out stays empty.
    if (path_join(base, home, fallback)) path_join(out, base, "tarn");
}

// The data folder installed with the program: found from the program's own
// place, so that a copy installed under any prefix, or unpacked from its
// package anywhere, finds its own ROMs.
void installed_folder(char (&out)[PLACES_PATH_SIZE]) {
    out[0] = '\0';
    char program[PLACES_PATH_SIZE];
    // readlink adds no NUL, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return;
    program[length] = '\0';
    char *slash = std::strrchr(program, '/');
    if (!slash) return;
    *slash = '\0';
    char joined[PLACES_PATH_SIZE];
    // With the default suffix, /opt/x/bin/tarn is cut to /opt/x/bin and joined as
    // /opt/x/bin/../share/tarn, which realpath turns into /opt/x/share/tarn.
    if (!path_join(joined, program, TARN_DATA_FROM_BIN)) return;
    char resolved[PATH_MAX];
    if (!realpath(joined, resolved) || !is_folder(resolved)) return;
    std::snprintf(out, sizeof out, "%s", resolved);
}

} // namespace

void places_choose() {
    places = Places{};
    if (is_file(PLACES_WORKING_ROM)) return;
    places.mode = PLACES_INSTALLED;
    char config_folder[PLACES_PATH_SIZE];
    user_folder(config_folder, "XDG_CONFIG_HOME", ".config");
    // Clears the default "tarn.cfg", which would otherwise put the settings in the starting folder
    // when there is no home.
    places.config_path[0] = '\0';
    if (config_folder[0]) path_join(places.config_path, config_folder, "tarn.cfg");
    user_folder(places.user_data, "XDG_DATA_HOME", ".local/share");
    installed_folder(places.installed_data);
}

bool places_rom_path(PlacesRom rom, const char *name, bool free_system_rom,
                     char (&path)[PLACES_PATH_SIZE]) {
    path[0] = '\0';
    const size_t length = std::strlen(name);
    if (places.mode == PLACES_WORKING_FOLDER) {
        // Only the length is checked here; whether the file exists shows when the caller opens it.
        if (length == 0 || length >= sizeof path) return false;
        std::memcpy(path, name, length + 1);
        return true;
    }
    if (name[0] == '/') {
        if (length < sizeof path) {
            std::memcpy(path, name, length + 1);
            if (is_file(path)) return true;
        }
    } else if (length > 0 && places.user_data[0] && path_join(path, places.user_data, name) &&
               is_file(path)) {
        return true;
    }
    // Drops a candidate that was not found, so that a false return leaves path empty.
    path[0] = '\0';
    if (!places.installed_data[0]) return false;
    if (rom == PLACES_DOS_ROM && !free_system_rom) return false;
    return path_join(path, places.installed_data,
                     rom == PLACES_SYSTEM_ROM ? PLACES_FREE_ROM : PLACES_FREE_DOS) &&
           is_file(path);
}

int places_make_parents(const char *path) {
    char folder[PLACES_PATH_SIZE];
    if (std::snprintf(folder, sizeof folder, "%s", path) >= int(sizeof folder)) return -1;
    char *last = std::strrchr(folder, '/');
    // "tarn.cfg" and "/tarn.cfg" have no parent that needs making.
    if (!last || last == folder) return 0;
    *last = '\0';
    // Cuts the path at each slash in turn, makes that prefix and puts the slash back:
    // /home/u/.config tries /home, /home/u, then /home/u/.config. Starting at the second character
    // skips the root.
    for (char *p = folder + 1;; p++) {
        const bool end = *p == '\0';
        if (*p == '/' || end) {
            *p = '\0';
            if (mkdir(folder, 0700) != 0 && errno != EEXIST) return -1;
            if (!end) *p = '/';
        }
        if (end) break;
    }
    // EEXIST is also reported for a plain file of that name, so the last component is checked to
    // be a folder.
    return is_folder(folder) ? 0 : -1;
}
