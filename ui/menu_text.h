// Text on a 40 x 20 grid of 8 x 12 cells, drawn straight into the Framebuffer
// with the glyphs of the emulated screen.
#pragma once
#include <cstdint>

constexpr int MENU_COLUMNS = 40;
constexpr int MENU_ROWS = 20;
constexpr int MENU_CELL_WIDTH = 8;
constexpr int MENU_CELL_HEIGHT = 12;
constexpr uint8_t MENU_GREEN = 0;
constexpr uint8_t MENU_DARK_GREEN = 9;

void menu_clear_screen();
// Cells outside the grid and glyph numbers past the table draw nothing / a blank.
void menu_draw_char(int col, int row, uint8_t glyph, uint8_t fg, uint8_t bg);
void menu_draw_text(int col, int row, const char *text, uint8_t fg, uint8_t bg);
// The glyph a text byte draws with; MENU_GLYPH_BLANK for bytes the table has no glyph for.
uint8_t menu_glyph_for(uint8_t byte);

constexpr uint8_t MENU_GLYPH_BLANK = 0xFF;
