// The printer: every byte sent to port 0x00 or 0x0E goes into a capture file.
#include "media/printer.h"

#include <cstdio>
#include <cstring>

namespace {

char capture_name[PRINTER_NAME_SIZE];
FILE *capture_file;

} // namespace

int printer_open_path(const char *path) {
    // Whatever was open before stops receiving output, even when the new
    // file cannot be created.
    if (capture_file != nullptr) std::fclose(capture_file);
    capture_file = std::fopen(path, "w+b");
    return capture_file != nullptr ? 0 : 1;
}

void printer_open(const char *name) {
    // Closed even when the new name is refused.
    if (capture_file != nullptr) std::fclose(capture_file);
    capture_file = nullptr;
    capture_name[0] = '\0';

    size_t length = std::strlen(name);
    bool has_dot = std::strchr(name, '.') != nullptr;
    // A name cut short would capture into some other file: treat it as one
    // that cannot be created.
    if (length + (has_dot ? 0 : 4) + 1 > sizeof capture_name) return;
    std::memcpy(capture_name, name, length + 1);
    if (!has_dot) std::memcpy(capture_name + length, ".txt", 5);
    printer_open_path(capture_name);
}

uint8_t printer_port_in(int) {
    return capture_file != nullptr ? 0xFE : 0xFF;
}

void printer_port_out(int port, uint8_t value) {
    if (capture_file == nullptr || (port != 0x00 && port != 0x0E)) return;
    std::fputc(value, capture_file);
    // Printing is slow on the real machine too; flushing each byte keeps the
    // capture complete even if the emulator is killed.
    std::fflush(capture_file);
}
