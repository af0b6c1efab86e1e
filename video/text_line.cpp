// Text rows: 32 character cells of 8 x 12 pixels, with inverse video and
// semigraphics blocks.
#include "machine/latch_ports.h"
#include "shell/framebuffer.h"
#include "video/pixel_patterns.h"
#include "video/renderer.h"

#include <array>
#include <cstring>

uint32_t video_text_pixels_version;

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

// The eight finished pixels of every character byte on every glyph row, for
// both colour sets, made from the glyph table they were built from. A text
// row then costs one lookup per cell.
struct TextPixels {
    uint64_t pixels[2][GLYPH_ROWS][256];
    GlyphTable built_from;
    bool built;
};

TextPixels text_pixels;

void text_pixels_build() {
    for (int css = 0; css < 2; ++css) {
        for (int row = 0; row < GLYPH_ROWS; ++row) {
            for (int k = 0; k < 256; ++k) {
                const uint8_t bits = glyph_table.bytes[character_looks.glyph_offset[k] + row];
                text_pixels.pixels[css][row][k] =
                    character_looks.clear[css][k] ^
                    (video_bit_masks[bits] & character_looks.set_xor_clear[css][k]);
            }
        }
    }
    text_pixels.built_from = glyph_table;
    text_pixels.built = true;
    video_text_pixels_version++;
}

} // namespace

void video_text_glyphs_check() {
    if (!text_pixels.built ||
        std::memcmp(&text_pixels.built_from, &glyph_table, sizeof glyph_table) != 0)
        text_pixels_build();
}

void video_draw_text_line(int row, uint8_t css) {
    const int line = row - VIDEO_FIRST_ACTIVE_ROW;
    if (!text_pixels.built) video_text_glyphs_check();
    const uint8_t *cells = video_memory() + (line / GLYPH_ROWS) * VIDEO_BYTES_PER_ROW;
    const uint64_t *looks = text_pixels.pixels[css & 1][line % GLYPH_ROWS];
    uint8_t *pixels = framebuffer.pixels + row * FRAMEBUFFER_WIDTH + VIDEO_ACTIVE_LEFT;
#pragma GCC unroll 8
    for (int column = 0; column < VIDEO_BYTES_PER_ROW; ++column)
        pixels_store(pixels + 8 * column, looks[cells[column]]);
}
