// MC6847 picture, drawn scanline by scanline into the Framebuffer.
//
// Two shortcuts keep the cost down without changing a pixel (the unchanged-
// rows tests draw every row in full as well and compare the pictures):
// - a row cache: each Framebuffer row remembers what it was drawn from (the
//   border colour, or the latch's mode and colour-set bits, the graphics mode,
//   the text table's version and the row's 32 video bytes), and a row whose
//   sources are unchanged is not drawn again. Most frames change few rows or
//   none; a plain renderer would draw all 243 every frame. Anything else that
//   draws over the Framebuffer calls video_rows_forget.
// - a text pixel table: the eight finished pixels of every character byte on
//   every glyph row, for both colour sets, made from the glyph table, so a
//   text row costs one lookup per cell instead of decoding each glyph bit.
#pragma once
#include <cstdint>

constexpr int GLYPH_COUNT = 80;
constexpr int GLYPH_ROWS = 12;
constexpr int GLYPH_SEMIGRAPHICS = 0x40; // first of the 16 block glyphs

// 80 glyphs of 12 rows, bit 7 leftmost: 64 characters, then 16 semigraphics blocks.
struct GlyphTable {
    uint8_t bytes[GLYPH_COUNT * GLYPH_ROWS];
};

struct GraphicsMode {
    int32_t dot_width;
    int32_t lines_per_row;
    int32_t bits_per_dot;
};

// Framebuffer layout of a row: side borders around 256 active pixels.
constexpr int VIDEO_ACTIVE_LEFT = 32;
constexpr int VIDEO_ACTIVE_WIDTH = 256;
constexpr int VIDEO_ACTIVE_RIGHT = VIDEO_ACTIVE_LEFT + VIDEO_ACTIVE_WIDTH; // 288
constexpr int VIDEO_FIRST_ACTIVE_ROW = 25;
constexpr int VIDEO_ACTIVE_ROWS = 192;
constexpr int VIDEO_BYTES_PER_ROW = 32;

extern GlyphTable glyph_table;
// The built-in character set, for putting the table back after a font.
extern const GlyphTable glyph_table_builtin;
extern const GraphicsMode graphics_mode_table[8];
extern uint8_t video_border_latch;

// Draws the line at scanline.
void video_render_line();
// Draws lines first to first + count - 1, as video_render_line would one by
// one, for a run in which nothing the picture shows changes: the machine's
// batches of lines. What the active rows show is worked out once a run.
void video_render_lines(int first, int count);
void video_snow_on_write(uint8_t value);
// The renderer leaves a row alone when what it shows has not changed since
// the row was last drawn. Anything else that writes the Framebuffer (the
// menus, a test) calls this, so that the next pass draws every row again.
void video_rows_forget();
void video_row_forget(int row);

// The pieces of video_render_line, for tools and tests. Each draws one
// Framebuffer row: the border at any row 0-242, the others at rows 25-216.
// They draw whatever was there before; call video_row_forget after them.
void video_draw_border_line(int row);
void video_draw_active_line(int row);
void video_draw_text_line(int row, uint8_t css);
// Text rows draw from a table made from the glyph table; this remakes it if
// the glyph table changed. The font loader calls it at once, so that a new
// font shows from the next line drawn; the renderer also calls it once a
// frame, for any other change of the table.
void video_text_glyphs_check();
// Changes whenever the table behind text rows is remade.
extern uint32_t video_text_pixels_version;
void video_draw_graphics_line(int row, uint8_t css);
// 2 without an extended-graphics modification, else its register's mode bits.
int video_graphics_mode();
// Text and graphics bytes: 0x7000 of main memory, or the extended video RAM.
const uint8_t *video_memory();
