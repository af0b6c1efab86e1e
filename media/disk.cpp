// Placeholder: idle answers until this device is written.
#include "media/disk.h"

DiskController disk_controller;

void disk_port_out(uint8_t) {}
uint8_t disk_port_in(int) { return 0xFF; }
int disk_mount(int, const char *) { return 1; }
void disk_unmount(int) {}
void disk_load_track() {}
void disk_store_track() {}
