#include "shell/command_line.h"

#include "media/cassette.h"
#include "media/disk.h"
#include "media/snapshot.h"
#include "shell/launch_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
        if (option != OPTION_NONE && i + 1 < argc) act(option, argv[i + 1]);
    }
}

void command_line_apply(CommandOption option, const char *operand) {
    switch (option) {
    case OPTION_SNAPSHOT: snapshot_load(operand); break;
    case OPTION_DISK:
        errno = 0;
        if (disk_mount(0, operand) != 0) {
            std::fprintf(
                stderr, "tarn: cannot open the disk image \"%s\"%s%s%s; the drive stays empty\n",
                operand, errno ? " (" : "", errno ? std::strerror(errno) : "", errno ? ")" : "");
            command_line_disk_failed = 1;
        }
        break;
    case OPTION_CASSETTE: cassette_set_file(operand); break;
    case OPTION_NONE: break;
    }
}
