// Placeholder: idle answers until the devices are written.
#include "media/cassette.h"
#include "media/disk.h"
#include "media/images.h"
#include "media/printer.h"
#include "media/snapshot.h"

// Defines the devices' shared variables and answers their calls without doing anything, so that
// callers link and run with no device behind them. No function here touches the variables or keeps
// state, so calls may come in any order.
char cassette_file_name[CASSETTE_NAME_SIZE];
uint8_t cassette_level;
uint8_t cassette_playing;
uint8_t cassette_recording;
DiskController disk_controller;

void cassette_set_file(const char *) {}
int cassette_play() { return -1; }
void cassette_record() {}
void cassette_stop() {}
void cassette_record_edge(uint8_t) {}
void cassette_tick(int) {}
void disk_port_out(uint8_t) {}
uint8_t disk_port_in(int) { return 0xFF; }
int disk_mount(int, const char *) { return 1; }
void disk_unmount(int) {}
void disk_load_track() {}
void disk_store_track() {}
void printer_open(const char *) {}
// 0xFF is also what printer.cpp answers while no capture is open.
uint8_t printer_port_in(int) { return 0xFF; }
void printer_port_out(int, uint8_t) {}
int snapshot_load_file(const char *) { return 1; }
void snapshot_load(const char *) {}
void system_roms_load() {}
void image_load(uint16_t, const char *) {}
void font_load(const char *) {}
