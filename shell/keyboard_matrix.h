// The VZ keyboard matrix as the processor sees it: 8 rows of 6 keys, a 0 bit
// for a held key. Filled once a frame by the host keyboard scan.
#pragma once
#include <cstdint>

struct KeyMatrix {
    uint8_t rows[8];
};

extern KeyMatrix key_matrix;

// The AND of every row whose address bit (0-7) is 0.
uint8_t keyboard_read(uint16_t address);
