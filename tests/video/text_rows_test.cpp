/*
 * Checks how text mode turns a character code, a glyph row and the colour set into the 8 pixels of
 * a cell. The tests write codes to video memory, render single scanlines or a whole frame, and
 * compare palette indices as text. They cover cell colours, side borders, the address of each
 * cell, the choice between main and extended video memory, and glyphs replaced in the live table.
 */
#include "video_fixture.h"

namespace {

using TextRows = VideoTest;

struct CellCase {
    const char *name;
    // Below 0x80, the low six bits pick the character and 0x40 inverts it. From 0x80 up, bits 4-6
    // are the colour and bits 0-3 the lit quarters: 0x9A is colour 1 with pattern 1010.
    uint8_t code;
    uint8_t latch;
    int glyph_row;
    const char *expected; // the 8 pixels of the cell on that glyph row
};

// Cells are drawn at character row 0, column 0 and again at row 15,
// column 31, so placement is checked at both corners.
TEST_F(TextRows, CharacterCellsAsPixels) {
    // A's row 3 is 0x08, so only pixel 4 is a dot: 99990999 in set 0, and 9999c999 in set 1, where
    // the foreground is c instead of 0. Inverse swaps dots and background. Blocks take their lit
    // colour from the code, so the colour set leaves them alone.
    const CellCase cases[] = {
        {"A top dot, set 0", 0x01, 0x00, 3, "99990999"},
        {"A sides, set 0", 0x01, 0x00, 9, "99099909"},
        {"A crossbar, set 0", 0x01, 0x00, 7, "99000009"},
        {"A blank top row", 0x01, 0x00, 0, "99999999"},
        {"A blank bottom row", 0x01, 0x00, 11, "99999999"},
        {"inverse A, set 0", 0x41, 0x00, 3, "00009000"},
        {"inverse A blank row", 0x41, 0x00, 0, "00000000"},
        {"A, set 1", 0x01, 0x10, 3, "9999c999"},
        {"inverse A, set 1", 0x41, 0x10, 3, "cccc9ccc"},
        {"inverse space", 0x60, 0x00, 6, "00000000"},
        {"space", 0x20, 0x00, 6, "99999999"},
        {"question mark", 0x3F, 0x00, 4, "99099099"},
        {"inverse question mark, set 1", 0x7F, 0x10, 4, "cc9cc9cc"},
        {"block 1010 colour 1, top", 0x9A, 0x00, 0, "11119999"},
        {"block 1010 colour 1, bottom", 0x9A, 0x00, 11, "11119999"},
        {"block 1010 colour 1, set 1", 0x9A, 0x10, 5, "11119999"},
        {"block 0101 colour 2, top", 0xA5, 0x00, 5, "99992222"},
        {"block 0100 colour 3, top", 0xB4, 0x00, 0, "99993333"},
        {"block 0100 colour 3, bottom", 0xB4, 0x00, 6, "99999999"},
        {"block 0010 colour 4, bottom", 0xC2, 0x00, 6, "44449999"},
        {"block 0001 colour 5, bottom", 0xD1, 0x10, 11, "99995555"},
        {"block 1000 colour 6, top", 0xE8, 0x00, 0, "66669999"},
        {"solid orange", 0xFF, 0x00, 7, "77777777"},
        {"solid orange, set 1", 0xFF, 0x10, 0, "77777777"},
        {"empty block colour 0", 0x80, 0x00, 3, "99999999"},
        {"solid block colour 0", 0x8F, 0x00, 3, "00000000"},
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from empty memory and untouched pixels, so nothing drawn for an earlier
        // case can satisfy this one.
        SetUp();
        main_memory.bytes[0x7000] = c.code;
        main_memory.bytes[0x7000 + 15 * 32 + 31] = c.code;
        output_latch = c.latch;
        render_row(25 + c.glyph_row);
        // Cells are 12 lines high, so character row 15 starts at Framebuffer row 25 + 180 = 205,
        // and column 31 at x 280.
        render_row(25 + 15 * 12 + c.glyph_row);
        EXPECT_EQ(pixels(25 + c.glyph_row, 32, 8), c.expected);
        EXPECT_EQ(pixels(25 + 15 * 12 + c.glyph_row, 280, 8), c.expected);
        // The next cell holds code 0 ("@"), whose first three rows are blank.
        if (c.glyph_row < 3) {
            EXPECT_EQ(pixels(25 + c.glyph_row, 40, 8), "99999999");
        }
    }
}

TEST_F(TextRows, SidesAreBlackWhateverTheColourSet) {
    for (uint8_t latch : {0x00, 0x10}) {
        output_latch = latch;
        // A solid cell right beside the border shows that its colour does not spill into the side,
        // and that the colour set changes the cell while the side stays 8.
        main_memory.bytes[0x7000] = 0x60; // inverse space: a solid foreground cell
        render_row(30);
        EXPECT_EQ(pixels(30, 0, 32), repeat('8', 32)) << int(latch);
        EXPECT_EQ(pixels(30, 288, 32), repeat('8', 32)) << int(latch);
        EXPECT_EQ(pixels(30, 32, 8), latch ? "cccccccc" : "00000000");
    }
}

TEST_F(TextRows, EachCharacterRowReadsItsOwn32Bytes) {
    // Solid blocks whose colour names the cell they came from.
    for (int cr = 0; cr < 16; ++cr) {
        for (int c = 0; c < 32; ++c) {
            // Neighbouring cells differ in colour across and down, so a slip of one cell shows.
            // Row 1, column 2 gets 0xBF, a solid block of colour 3.
            main_memory.bytes[0x7000 + cr * 32 + c] = uint8_t(0x8F | (((cr + c) & 7) << 4));
        }
    }
    render_frame();
    for (int cr = 0; cr < 16; ++cr) {
        for (int c = 0; c < 32; ++c) {
            const char colour = char('0' + ((cr + c) & 7));
            EXPECT_EQ(pixels(25 + cr * 12, 32 + 8 * c, 8), repeat(colour, 8)) << cr << "," << c;
            // The last of the cell's 12 lines; with the first line checked above, it pins the cell
            // to its own character row.
            EXPECT_EQ(pixels(25 + cr * 12 + 11, 32 + 8 * c, 8), repeat(colour, 8))
                << cr << "," << c;
        }
    }
}

TEST_F(TextRows, ExtendedGraphicsTextComesFromExtendedVideoRam) {
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    main_memory.bytes[0x7000 + 33] = 0xFF; // ignored with an extension fitted
    ext_video_ram.bytes[33] = 0xBF;        // solid red block at row 1, column 1
    render_row(25 + 12);
    EXPECT_EQ(pixels(37, 40, 8), "33333333");

    memory_setting_set(&MachineConfig::extended_gfx, 0);
    // Only the board setting has changed since this row was last drawn, so the renderer must
    // notice that its source is now main memory, where 0xFF is a solid block of colour 7.
    render_row(25 + 12);
    EXPECT_EQ(pixels(37, 40, 8), "77777777");
}

TEST_F(TextRows, ALoadedFontChangesCharactersAndBlocks) {
    main_memory.bytes[0x7000] = 0x01; // "A"
    main_memory.bytes[0x7001] = 0x90; // empty block, colour 1
    main_memory.bytes[0x7002] = 0x41; // inverse "A"
    // Writes to the live table, which TearDown restores from the built-in one so that later tests
    // see the normal font. Codes 0x01 and 0x41 share this glyph: 0x81 lights the two outer pixels,
    // and the inverse cell shows the opposite.
    glyph_table.bytes[0x01 * GLYPH_ROWS + 0] = 0x81;
    // Code 0x90 has no quarter lit and uses glyph 0x40, so the four middle pixels in colour 1 can
    // only come from this byte, not from quarters worked out from the code.
    glyph_table.bytes[0x40 * GLYPH_ROWS + 0] = 0x3C;
    render_frame();
    EXPECT_EQ(pixels(25, 32, 24), "09999990"
                                  "99111199"
                                  "90000009");
}

} // namespace
