// MC6847 picture, drawn scanline by scanline into the Framebuffer.
#pragma once
#include <cstdint>

constexpr int GLYPH_COUNT = 80;
constexpr int GLYPH_ROWS = 12;

// 80 glyphs of 12 rows, bit 7 leftmost: 64 characters, then 16 semigraphics blocks.
struct GlyphTable {
    uint8_t bytes[GLYPH_COUNT * GLYPH_ROWS];
};

struct GraphicsMode {
    int32_t dot_width;
    int32_t lines_per_row;
    int32_t bits_per_dot;
};

extern GlyphTable glyph_table;
extern const GraphicsMode graphics_mode_table[8];
extern uint8_t video_border_latch;

void video_render_line();
void video_snow_on_write(uint8_t value);
