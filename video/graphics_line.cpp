// Graphics rows: 32 bytes of two-colour or four-colour dots, shaped by the
// graphics-mode table.
#include "shell/framebuffer.h"
#include "video/pixel_patterns.h"
#include "video/renderer.h"

void video_draw_graphics_line(int row, uint8_t css) {
    const GraphicsMode &mode = graphics_mode_table[video_graphics_mode()];
    const int data_row = (row - VIDEO_FIRST_ACTIVE_ROW) / mode.lines_per_row;
    const uint8_t *data = video_memory() + data_row * VIDEO_BYTES_PER_ROW;
    uint8_t *pixels = framebuffer.pixels + row * FRAMEBUFFER_WIDTH + VIDEO_ACTIVE_LEFT;
    const uint8_t border = css ? COLOUR_BUFF : COLOUR_GREEN;

    if (mode.bits_per_dot == 1) {
        // Eight one-pixel dots a byte: set bits dark green on the border colour.
        const uint64_t background = pixels_of(border);
        const uint64_t set_xor_background = pixels_of(uint8_t(COLOUR_DARK_GREEN ^ border));
        for (int i = 0; i < VIDEO_BYTES_PER_ROW; ++i) {
            pixels_store(pixels + 8 * i,
                         background ^ (video_bit_masks[data[i]] & set_xor_background));
        }
        return;
    }

    // Four 2-bit dots a byte, colours 0-3 or, with the other colour set, 4-7.
    const uint64_t colour_set = css ? pixels_of(4) : 0;
    const auto &dots = mode.dot_width == 3 ? video_dots_width_3 : video_dots_width_2;
    for (int i = 0; i < VIDEO_BYTES_PER_ROW; ++i) {
        pixels_store(pixels + 8 * i, dots[data[i]] | colour_set);
    }
    // Dots wider than 2 pixels run past their byte; the next byte covers
    // them, except after the last byte, where they reach over the right border.
    const uint8_t last = data[VIDEO_BYTES_PER_ROW - 1];
    uint8_t *after = pixels + VIDEO_ACTIVE_WIDTH;
    for (int x = 8; x < 4 * mode.dot_width; ++x) {
        const int dot = x / mode.dot_width;
        after[x - 8] = uint8_t(((last >> (6 - 2 * dot)) & 3) + 4 * (css & 1));
    }
}
