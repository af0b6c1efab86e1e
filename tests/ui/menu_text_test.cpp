/*
 * Tests menu text drawing at pixel level, on a grid of 40 by 20 cells that are 8 pixels wide and
 * 12 high. The fixture fills the Framebuffer with a marker colour and a test draws over it. The
 * helpers then compare a cell with the bits in glyph_table and look for changed pixels outside an
 * expected box. The Framebuffer and the glyph table are globals, so the fixture sets both again
 * before a test.
 */
#include "shell/framebuffer.h"
#include "ui/menu_text.h"
#include "ui_script.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr uint8_t MARK = 3; // a colour the menus never draw with

class MenuTextTest : public testing::Test {
  protected:
    void SetUp() override {
        glyph_table = glyph_table_builtin;
        std::memset(framebuffer.pixels, MARK, sizeof framebuffer.pixels);
    }
    void TearDown() override { glyph_table = glyph_table_builtin; }

    static uint8_t pixel(int x, int y) { return framebuffer.pixels[y * FRAMEBUFFER_WIDTH + x]; }

    // Every pixel outside the box still holds MARK.
    static void expect_untouched_outside(int x0, int y0, int x1, int y1) {
        // Counting strays reports one failure with a total instead of one per pixel. The box edges
        // are inclusive.
        int touched = 0;
        for (int y = 0; y < FRAMEBUFFER_HEIGHT; y++)
            for (int x = 0; x < FRAMEBUFFER_WIDTH; x++)
                if ((x < x0 || x > x1 || y < y0 || y > y1) && pixel(x, y) != MARK) touched++;
        EXPECT_EQ(touched, 0);
    }

    // The cell's pixels match the glyph, in fg where its bits are set.
    static void expect_cell(int col, int row, int glyph, uint8_t fg, uint8_t bg) {
        for (int r = 0; r < 12; r++)
            for (int p = 0; p < 8; p++) {
                // Bit 7 is the leftmost pixel. Testing glyph >= 0 first keeps -1, the blank cell,
                // from indexing the table.
                const bool set = glyph >= 0 && (glyph_table.bytes[glyph * 12 + r] & (0x80 >> p));
                ASSERT_EQ(pixel(col * 8 + p, row * 12 + r), set ? fg : bg)
                    << "cell " << col << "," << row << " pixel " << p << "," << r;
            }
    }
};

TEST_F(MenuTextTest, DrawsTheGlyphBitsInFgAndTheRestInBg) {
    menu_draw_text(16, 0, "CONFIG", 9, 0);
    const char *letters = "CONFIG";
    for (int i = 0; i < 6; i++) expect_cell(16 + i, 0, letters[i] - 0x40, 9, 0);
    // Six cells from column 16 cover x = 16 * 8 = 128 to 22 * 8 - 1 = 175.
    expect_untouched_outside(128, 0, 175, 11);
}

TEST_F(MenuTextTest, MapsBytesToGlyphs) {
    struct Case {
        uint8_t byte;
        int glyph; // -1: a blank cell in bg
    };
    // Lower case shares the capitals' glyphs, while '@' gives 0x40 and not 0. The signs from '`'
    // up lose 0x40, so '{' (0x7B) gives 0x3B.
    const Case cases[] = {
        {'A', 0x01}, {'a', 0x01},  {'Z', 0x1A}, {'z', 0x1A}, {'@', 0x40},  {'[', 0x1B}, {'^', 0x1E},
        {'_', 0x1F}, {' ', 0x20},  {'0', 0x30}, {'?', 0x3F}, {0x01, 0x01}, {'{', 0x3B}, {'~', 0x3E},
        {'`', 0x20}, {0x7F, 0x3F}, {0x80, -1},  {0xC1, -1},  {0xFF, -1},
    };
    for (const Case &c : cases) {
        std::memset(framebuffer.pixels, MARK, sizeof framebuffer.pixels);
        const char text[2] = {static_cast<char>(c.byte), 0};
        menu_draw_text(3, 2, text, 0, 9);
        SCOPED_TRACE(testing::Message() << "byte " << int(c.byte));
        expect_cell(3, 2, c.glyph, 0, 9);
        expect_untouched_outside(24, 24, 31, 35);
    }
}

TEST_F(MenuTextTest, LowerCaseDrawsTheSameCellsAsUpperCase) {
    menu_draw_text(0, 5, "load vz", 0, 9);
    uint8_t lower[sizeof framebuffer.pixels];
    std::memcpy(lower, framebuffer.pixels, sizeof lower);
    menu_draw_text(0, 5, "LOAD VZ", 0, 9);
    EXPECT_EQ(std::memcmp(lower, framebuffer.pixels, sizeof lower), 0);
}

TEST_F(MenuTextTest, FortySpacesMakeASolidBar) {
    menu_draw_text(0, 19, std::string(40, ' ').c_str(), 9, 0);
    for (int y = 228; y < 240; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
    expect_untouched_outside(0, 228, 319, 239);
}

TEST_F(MenuTextTest, TextIsClippedAtTheRightEdgeAndNothingLeavesTheGrid) {
    // Ten letters fill columns 30 to 39; the other 290 must not wrap to another row.
    menu_draw_text(30, 19, std::string(300, 'W').c_str(), 0, 9);
    expect_cell(39, 19, 'W' - 0x40, 0, 9);
    expect_untouched_outside(240, 228, 319, 239);
    std::memset(framebuffer.pixels, MARK, sizeof framebuffer.pixels);
    menu_draw_char(40, 0, 1, 0, 9);
    // Row 20 would start at y = 240, which the Framebuffer still has, so the limit tested here is
    // the grid's and not the buffer's.
    menu_draw_char(0, 20, 1, 0, 9);
    menu_draw_char(-1, 0, 1, 0, 9);
    menu_draw_char(0, -1, 1, 0, 9);
    menu_draw_text(-3, 0, "ABCD", 0, 9); // only D lands on the grid
    expect_cell(0, 0, 4, 0, 9);
    expect_untouched_outside(0, 0, 7, 11);
}

TEST_F(MenuTextTest, NothingIsDrawnAfterTheString) {
    menu_draw_text(0, 1, "LONGER TEXT", 0, 9);
    menu_draw_text(0, 1, "AB", 9, 0);
    // Column 2 keeps the N of LONGER in its old colours, as AB covers only columns 0 and 1.
    expect_cell(2, 1, 'N' - 0x40, 0, 9);
}

TEST_F(MenuTextTest, ClearingLeavesTheRowsBelowThePicture) {
    menu_clear_screen();
    for (int y = 0; y < 240; y++) ASSERT_EQ(pixel(0, y), 9);
    EXPECT_EQ(pixel(319, 239), 9);
    for (int y = 240; y < FRAMEBUFFER_HEIGHT; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(pixel(x, y), MARK);
}

TEST_F(MenuTextTest, TheLoadedFontIsTheMenuFont) {
    text_font_install();
    menu_draw_text(0, 0, "B", 0, 9);
    // B is glyph 2, which the reader turns back into '@' + 2.
    EXPECT_EQ(screen_row(framebuffer.pixels, 0)[0], 'B');
    expect_cell(0, 0, 2, 0, 9);
}

} // namespace
