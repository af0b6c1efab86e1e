/*
 * Paints menu text into the framebuffer cell by cell, replacing the emulated picture. A string
 * goes through menu_glyph_for one byte at a time, and menu_draw_char copies the glyph's bits.
 * Nothing is shown until the caller presents the framebuffer.
 */
#include "ui/menu_text.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"
#include <cstring>

void menu_clear_screen() {
    memset(framebuffer.pixels, MENU_DARK_GREEN, FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS);
    // Every menu screen starts here: the emulated picture is gone, so the
    // renderer draws all of it again once the machine runs.
    video_rows_forget();
}

void menu_draw_char(int col, int row, uint8_t glyph, uint8_t fg, uint8_t bg) {
    if (col < 0 || col >= MENU_COLUMNS || row < 0 || row >= MENU_ROWS) return;
    const uint8_t *bits = glyph < GLYPH_COUNT ? &glyph_table.bytes[glyph * GLYPH_ROWS] : nullptr;
    for (int r = 0; r < MENU_CELL_HEIGHT; r++) {
        uint8_t *pixel =
            &framebuffer
                 .pixels[(row * MENU_CELL_HEIGHT + r) * FRAMEBUFFER_WIDTH + col * MENU_CELL_WIDTH];
        const uint8_t byte = bits ? bits[r] : 0;
        // Bit 7 is the leftmost pixel. Clear bits are painted too, so new text fully covers the
        // old cell.
        for (int p = 0; p < MENU_CELL_WIDTH; p++) pixel[p] = (byte & (0x80 >> p)) ? fg : bg;
    }
}

uint8_t menu_glyph_for(uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 'a' + 'A');
    if (byte >= 0x80) return MENU_GLYPH_BLANK;
    // For example 'a' (0x61) becomes 'A' (0x41) and then glyph 1, while a space stays 0x20.
    return byte <= 0x40 ? byte : static_cast<uint8_t>(byte - 0x40);
}

void menu_draw_text(int col, int row, const char *text, uint8_t fg, uint8_t bg) {
    for (int i = 0; text[i] != '\0' && col + i < MENU_COLUMNS; i++)
        menu_draw_char(col + i, row, menu_glyph_for(static_cast<uint8_t>(text[i])), fg, bg);
}
