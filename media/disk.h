// The floppy disk controller on ports 0x10-0x1F, at the level of decoded bytes.
#pragma once
#include <cstdint>
#include <cstdio>

#include "media/disk_layout.h"

constexpr int DISK_TRACK_BYTES = 2480;
constexpr int DISK_RING_BYTES = 3172;
constexpr int DISK_HALF_TRACK_BYTES = 1240;

struct DiskController {
    int selected_drive; // -1 none
    int bit_counter;
    uint8_t write_protect[2];
    uint8_t head_position[2];
    FILE *image[2];
    DiskLayout layout[2]; // how each image lays out its tracks
    uint8_t status;
    uint8_t track_buffer[DISK_RING_BYTES];
    int ring_position;
    int written_count;
    int write_start;
    int half_cell;
    uint32_t shift_register;
    uint8_t previous_latch;
};

extern DiskController disk_controller;

// The name each drive's image was mounted by (empty when none), for states.
constexpr int DISK_NAME_SIZE = 512;
extern char disk_image_name[2][DISK_NAME_SIZE];

void disk_port_out(uint8_t value);
uint8_t disk_port_in(int offset);
int disk_mount(int drive, const char *path);
void disk_unmount(int drive);
void disk_load_track();
void disk_store_track();
