// Placeholder: idle answers until this device is written.
#include "media/printer.h"

void printer_open(const char *) {}
uint8_t printer_port_in(int) { return 0xFF; }
void printer_port_out(int, uint8_t) {}
