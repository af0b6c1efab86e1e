// The printer on ports 0x00-0x0F, captured into a host file.
#pragma once
#include <cstdint>

constexpr int PRINTER_NAME_SIZE = 80;

// The capture into `name` (".txt" added when it has no dot), as the menu
// chooses it: an existing file is added to at its end, never emptied.
void printer_open(const char *name);
// The capture into exactly this path, of any length (the command line's
// --printer), emptied first; 0 when it was created, 1 when not (the capture then stops).
int printer_open_path(const char *path);
// Ready (0xFE) while a capture is open, and after a write to it failed (one
// line on standard error; the capture is closed and later bytes dropped, so
// that a printing program goes on); busy (0xFF) when none was opened.
uint8_t printer_port_in(int port);
// Set once a write to a capture failed.
extern uint8_t printer_write_failed;
void printer_port_out(int port, uint8_t value);
