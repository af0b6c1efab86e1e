// Text rows: 32 character cells of 8 x 12 pixels, with inverse video and
// semigraphics blocks.
#include "machine/latch_ports.h"
#include "shell/framebuffer.h"
#include "video/pixel_patterns.h"
#include "video/renderer.h"

#include <array>

namespace {

// What each of the 256 character bytes draws, per colour set: the offset of
// its glyph in the GlyphTable, and the colours of clear pixels and of set
// pixels (as clear ^ set, so that one AND picks the set ones).
struct CharacterLook {
    std::array<uint16_t, 256> glyph_offset;
    std::array<uint64_t, 256> clear[2];
    std::array<uint64_t, 256> set_xor_clear[2];
};

constexpr CharacterLook make_character_looks() {
    CharacterLook look{};
    for (int css = 0; css < 2; ++css) {
        const uint8_t foreground = css ? COLOUR_BRIGHT_ORANGE : COLOUR_GREEN;
        for (int k = 0; k < 256; ++k) {
            int glyph;
            uint8_t set, clear;
            if (k < 0x40) {
                glyph = k, set = foreground, clear = COLOUR_DARK_GREEN;
            } else if (k < 0x80) {
                glyph = k - 0x40, set = COLOUR_DARK_GREEN, clear = foreground;
            } else {
                // The colour set does not touch semigraphics colours.
                glyph = GLYPH_SEMIGRAPHICS + (k & 0x0F);
                set = uint8_t((k >> 4) & 7), clear = COLOUR_DARK_GREEN;
            }
            look.glyph_offset[k] = uint16_t(glyph * GLYPH_ROWS);
            look.clear[css][k] = pixels_of(clear);
            look.set_xor_clear[css][k] = pixels_of(uint8_t(set ^ clear));
        }
    }
    return look;
}

constexpr CharacterLook character_looks = make_character_looks();

} // namespace

void video_draw_text_line(int row, uint8_t css) {
    const int line = row - VIDEO_FIRST_ACTIVE_ROW;
    const uint8_t *cells = video_memory() + (line / GLYPH_ROWS) * VIDEO_BYTES_PER_ROW;
    // The glyph table is read afresh: a loaded font shows on the next pass.
    const uint8_t *glyph_row = glyph_table.bytes + line % GLYPH_ROWS;
    const auto &clear = character_looks.clear[css & 1];
    const auto &set_xor_clear = character_looks.set_xor_clear[css & 1];
    uint8_t *pixels = framebuffer.pixels + row * FRAMEBUFFER_WIDTH + VIDEO_ACTIVE_LEFT;
    // Unrolled: the loop counter and branch cost as much as a column.
#pragma GCC unroll 8
    for (int column = 0; column < VIDEO_BYTES_PER_ROW; ++column) {
        const uint8_t k = cells[column];
        const uint64_t mask = video_bit_masks[glyph_row[character_looks.glyph_offset[k]]];
        pixels_store(pixels + 8 * column, clear[k] ^ (mask & set_xor_clear[k]));
    }
}
