// The command line: -f snapshot, -d disk image for the first drive, -c
// cassette file. Each option takes the next argument as its operand; the
// operand is then looked at in its own turn (it is not skipped). The value
// that follows a long option taking one (--type TEXT) is skipped.
#pragma once
#include <cstdint>

enum CommandOption { OPTION_NONE, OPTION_SNAPSHOT, OPTION_DISK, OPTION_CASSETTE };

// Whole-string, case-sensitive match of one argument.
CommandOption command_line_option(const char *argument);

// Visits argv[1] .. argv[argc - 1] in order, but for the values of long
// options, and calls act for every option that has an operand. An option in the last position has
// none and is ignored.
void command_line_scan(int argc, char **argv,
                       void (*act)(CommandOption option, const char *operand));

// The real actions: snapshot_load (ends the process with status 1 if the
// file cannot be opened), disk_mount(0, ...) (one line on standard error
// and command_line_disk_failed set when the image cannot be opened),
// cassette_set_file.
void command_line_apply(CommandOption option, const char *operand);
extern uint8_t command_line_disk_failed;

// Mounts a disk image (or one in a zip archive) in a drive (0 or 1), or
// names it on standard error and sets command_line_disk_failed.
void command_line_mount(int drive, const char *operand);
