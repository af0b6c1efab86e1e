// The printer: every byte sent to port 0x00 or 0x0E goes into a capture file.
#include "media/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

uint8_t printer_write_failed;

namespace {

char capture_name[PRINTER_NAME_SIZE];
FILE *capture_file;
// A capture that failed to write: the printer then reads ready and drops
// what it is sent, so that a printing program goes on instead of waiting
// for ever.
bool capture_lost;

} // namespace

namespace {

int capture_open(const char *path, const char *mode) {
    if (path != capture_name) {
        // Named only for messages; a longer path is shown cut short.
        std::snprintf(capture_name, sizeof capture_name, "%s", path);
    }
    // Whatever was open before stops receiving output, even when the new
    // file cannot be created.
    if (capture_file != nullptr) std::fclose(capture_file);
    capture_lost = false;
    capture_file = std::fopen(path, mode);
    return capture_file != nullptr ? 0 : 1;
}

} // namespace

int printer_open_path(const char *path) {
    return capture_open(path, "w+b");
}

void printer_open(const char *name) {
    // Closed even when the new name is refused.
    if (capture_file != nullptr) std::fclose(capture_file);
    capture_file = nullptr;
    capture_lost = false;
    capture_name[0] = '\0';

    size_t length = std::strlen(name);
    bool has_dot = std::strchr(name, '.') != nullptr;
    // A name cut short would capture into some other file: treat it as one
    // that cannot be created.
    if (length + (has_dot ? 0 : 4) + 1 > sizeof capture_name) return;
    std::memcpy(capture_name, name, length + 1);
    if (!has_dot) std::memcpy(capture_name + length, ".txt", 5);
    // The menu's browser picks existing files too: printing adds to the end
    // of one, as paper added to a stack, and never empties it.
    capture_open(capture_name, "ab");
}

uint8_t printer_port_in(int) {
    return capture_file != nullptr || capture_lost ? 0xFE : 0xFF;
}

void printer_port_out(int port, uint8_t value) {
    if (capture_file == nullptr || (port != 0x00 && port != 0x0E)) return;
    // Printing is slow on the real machine too; flushing each byte keeps the
    // capture complete even if the emulator is killed.
    if (std::fputc(value, capture_file) != EOF && std::fflush(capture_file) == 0) return;
    std::fprintf(stderr,
                 "tarn: cannot write the printer capture%s%s (%s); printing now goes "
                 "nowhere\n",
                 capture_name[0] ? " " : "", capture_name, std::strerror(errno));
    std::fclose(capture_file);
    capture_file = nullptr;
    capture_lost = true;
    printer_write_failed = 1;
}
