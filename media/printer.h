// The printer on ports 0x00-0x0F, captured into a host file.
#pragma once
#include <cstdint>

constexpr int PRINTER_NAME_SIZE = 80;

void printer_open(const char *name);
// The capture into exactly this path, of any length (the command line's
// --printer); 0 when it was created, 1 when not (the capture then stops).
int printer_open_path(const char *path);
uint8_t printer_port_in(int port);
void printer_port_out(int port, uint8_t value);
