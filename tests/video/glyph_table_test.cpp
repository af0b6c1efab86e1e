/*
 * Checks the built-in glyph table as raw bytes, without rendering anything. The tests reach it
 * through one helper and go from a general rule to exact bytes: the dot box of the 64 characters,
 * the shapes of a few samples, then the semigraphics blocks that follow them. In a row byte, bit 7
 * is the leftmost pixel.
 */
#include "video/renderer.h"

#include <gtest/gtest.h>

namespace {

// Points at row 0 of glyph g, since glyphs lie end to end, GLYPH_ROWS bytes apiece. It reads
// glyph_table_builtin, so changes to the live glyph_table don't matter here.
const uint8_t *glyph(int g) {
    return glyph_table_builtin.bytes + g * GLYPH_ROWS;
}

// Characters are 5 x 7 dots: rows 0-2, 10 and 11 blank, pixel columns 2-6.
TEST(GlyphTable, CharactersStayInTheirFiveBySevenBox) {
    for (int g = 0; g < 0x40; ++g) {
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            const uint8_t row = glyph(g)[r];
            if (r < 3 || r > 9) {
                EXPECT_EQ(row, 0) << "glyph " << g << " row " << r;
            } else {
                // 0x3E is 00111110, pixel columns 2-6, so any bit left by the inverted mask is a
                // dot outside the box.
                EXPECT_EQ(row & ~0x3E, 0) << "glyph " << g << " row " << r;
            }
        }
        // Every character but the space has dots.
        int dots = 0;
        for (int r = 3; r <= 9; ++r) dots += glyph(g)[r] != 0;
        // This works both ways: the space must be blank, and a character with no dots fails.
        EXPECT_EQ(dots > 0, g != 0x20) << "glyph " << g;
    }
}

TEST(GlyphTable, SampleCharacters) {
    const struct {
        int glyph;
        uint8_t rows[7]; // rows 3-9
    } samples[] = {
        {0x00, {0x1C, 0x22, 0x02, 0x1A, 0x2A, 0x2A, 0x1C}}, // @
        {0x01, {0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22}}, // A
        {0x1A, {0x3E, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3E}}, // Z
        {0x1F, {0x00, 0x08, 0x10, 0x3E, 0x10, 0x08, 0x00}}, // left arrow
        {0x30, {0x18, 0x24, 0x24, 0x24, 0x24, 0x24, 0x18}}, // 0
        {0x3F, {0x18, 0x24, 0x04, 0x08, 0x08, 0x00, 0x08}}, // ?
    };
    for (const auto &s : samples) {
        for (int r = 0; r < 7; ++r) {
            EXPECT_EQ(glyph(s.glyph)[3 + r], s.rows[r]) << "glyph " << s.glyph << " row " << 3 + r;
        }
    }
}

// Block 0x40 + v: bits 3, 2, 1, 0 of v light the top-left, top-right,
// bottom-left and bottom-right 4 x 6 quarters.
TEST(GlyphTable, SemigraphicsQuarters) {
    const struct {
        int v;
        uint8_t top, bottom;
    } blocks[] = {{0x0, 0x00, 0x00}, {0x1, 0x00, 0x0F}, {0x2, 0x00, 0xF0}, {0x4, 0x0F, 0x00},
                  {0x8, 0xF0, 0x00}, {0xA, 0xF0, 0xF0}, {0x6, 0x0F, 0xF0}, {0xF, 0xFF, 0xFF}};
    for (const auto &b : blocks) {
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            // For v = 0x6, bits 2 and 1 give 0x0F on rows 0-5 and 0xF0 on rows 6-11.
            EXPECT_EQ(glyph(GLYPH_SEMIGRAPHICS + b.v)[r], r < 6 ? b.top : b.bottom)
                << "block " << b.v << " row " << r;
        }
    }
}

} // namespace
