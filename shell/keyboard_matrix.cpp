/*
 * Holds the key rows and answers reads of them, noting which rows were asked for.
 */
#include "shell/keyboard_matrix.h"

KeyMatrix key_matrix = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

uint32_t keyboard_read_count;
uint8_t keyboard_rows_read;

uint8_t keyboard_read(uint16_t address) {
    keyboard_read_count++;
    // Selection is active low: a low byte of 0xFE inverts to 0x01, row 0.
    keyboard_rows_read |= static_cast<uint8_t>(~address);
    uint8_t value = 0xFF;
    for (int row = 0; row < 8; row++)
        if (!(address & (1u << row))) value &= key_matrix.rows[row];
    return value;
}
