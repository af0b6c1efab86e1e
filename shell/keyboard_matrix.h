// The VZ keyboard matrix as the processor sees it: 8 rows of 6 keys, a 0 bit
// for a held key. Filled once a frame by the host keyboard scan.
#pragma once
#include <cstdint>

struct KeyMatrix {
    uint8_t rows[8];
};

extern KeyMatrix key_matrix;

// Reads of the matrix by the processor since start-up: a ROM that reads it
// over and over is waiting for a key (the start-up actions wait for that).
extern uint32_t keyboard_read_count;
// The rows (bit n: row n) that reads have selected since this was last
// cleared: all of them in a frame when the ROM scanned the whole keyboard, as
// it does waiting for a key; a BREAK check while a program runs reads one or
// two rows only.
extern uint8_t keyboard_rows_read;

// The AND of every row whose address bit (0-7) is 0.
uint8_t keyboard_read(uint16_t address);
