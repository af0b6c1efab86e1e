/*
 * Turns program arguments into media actions. The scan pairs each short option with the argument
 * after it and passes the pair to a callback; command_line_apply has that callback's signature and
 * loads, mounts or sets the file. A disk that fails to mount is reported and flagged, and control
 * returns to the caller as usual.
 */
#include "shell/command_line.h"

#include "media/archive.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/disk_archive.h"
#include "media/snapshot.h"
#include "shell/launch_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

uint8_t command_line_disk_failed;

CommandOption command_line_option(const char *argument) {
    if (strcmp(argument, "-f") == 0) return OPTION_SNAPSHOT;
    if (strcmp(argument, "-d") == 0) return OPTION_DISK;
    if (strcmp(argument, "-c") == 0) return OPTION_CASSETTE;
    return OPTION_NONE;
}

void command_line_scan(int argc, char **argv,
                       void (*act)(CommandOption option, const char *operand)) {
    for (int i = 1; i < argc; i++) {
        // "--until-text -d" looks for the text "-d": it mounts no disk.
        if (launch_option_takes_value(argv[i])) {
            i++;
            continue;
        }
        CommandOption option = command_line_option(argv[i]);
        // With "-d -c tape", act gets the disk option with "-c", then the cassette option with
        // "tape".
        if (option != OPTION_NONE && i + 1 < argc) act(option, argv[i + 1]);
    }
}

void command_line_mount(int drive, const char *operand) {
    // Cleared so that a failure that sets no errno prints no leftover reason.
    errno = 0;
    if (disk_mount_any(drive, operand) == 0) return;
    std::fprintf(stderr, "tarn: cannot open the disk image \"%s\"%s%s%s; drive %d stays empty\n",
                 operand, errno ? " (" : "", errno ? std::strerror(errno) : "", errno ? ")" : "",
                 drive + 1);
    // A later successful mount returns above and leaves this set.
    command_line_disk_failed = 1;
}

// A file in a zip archive is taken from its extracted copy.
void command_line_apply(CommandOption option, const char *operand) {
    std::string path, archive;
    switch (option) {
    case OPTION_SNAPSHOT:
        snapshot_load(archive_resolve(operand, path, archive) ? path.c_str() : operand);
        break;
    case OPTION_DISK: command_line_mount(0, operand); break;
    case OPTION_CASSETTE:
        cassette_set_file(archive_resolve(operand, path, archive) ? path.c_str() : operand);
        break;
    case OPTION_NONE: break;
    }
}
