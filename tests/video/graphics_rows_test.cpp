/*
 * Checks how graphics modes turn video memory bytes into Framebuffer pixels. The tests set the
 * latch, the graphics register and the kind of graphics board, put bytes in the memory that board
 * displays, render, and compare palette indices as text. A table covers the standard mode and
 * extended modes 0 to 7, one byte at a time. The other tests cover the side borders and mode 0,
 * whose bytes are drawn wider than the 8 pixels between them.
 */
#include "video_fixture.h"

namespace {

using GraphicsRows = VideoTest;

struct ByteCase {
    const char *name;
    int32_t extended_gfx;
    // Bits 2-4 hold the mode, so 0x14 is mode 5. The low two bits are the bank, which must not
    // affect the picture.
    uint8_t ext_register;
    // 0x08 selects graphics and 0x10 adds colour set 1.
    uint8_t latch;
    int offset; // into video memory
    uint8_t value;
    int first_row, last_row; // Framebuffer rows that show the byte
    const char *expected;    // its 8 pixels
};

// One byte of video memory, drawn on the rows of its data row and nowhere
// else: the rows just above and below show the empty byte around it.
TEST_F(GraphicsRows, BytesAsPixelsInEveryMode) {
    // Values are read from the top bit down. 0xE4 is 11 10 01 00, so a four-colour mode with
    // 2-pixel dots shows 33221100, and set 1 adds 4 to each colour: 77665544. Two-colour modes use
    // one bit per pixel, with 9 for a set bit. Rows are 25 + offset / 32 * lines per data row: in
    // mode 4, offset 5 * 32 with two lines per data row gives rows 35 and 36.
    const ByteCase cases[] = {
        {"standard mode, set 0", 0, 0x08, 0x08, 0, 0xE4, 25, 27, "33221100"},
        {"standard mode, set 1", 0, 0x08, 0x18, 0, 0xE4, 25, 27, "77665544"},
        {"standard mode, last data row", 0, 0x08, 0x08, 63 * 32 + 31, 0x1B, 214, 216, "00112233"},
        {"no extension ignores the mode bits", 0, 0x1C, 0x08, 0, 0xE4, 25, 27, "33221100"},
        {"mode 0", 1, 0x00, 0x08, 10 * 32 + 3, 0x1B, 55, 57, "00011122"},
        {"mode 0, set 1", 1, 0x00, 0x18, 10 * 32 + 3, 0xE4, 55, 57, "77766655"},
        {"mode 1", 1, 0x04, 0x08, 63 * 32 + 7, 0xC3, 214, 216, "99000099"},
        {"mode 1, set 1", 1, 0x04, 0x18, 0, 0xA5, 25, 27, "94944949"},
        {"mode 2 from extended RAM", 1, 0x08, 0x08, 63 * 32, 0xE4, 214, 216, "33221100"},
        {"mode 3", 1, 0x0C, 0x08, 95 * 32, 0x01, 215, 216, "00000009"},
        {"mode 4", 1, 0x10, 0x08, 5 * 32, 0x39, 35, 36, "00332211"},
        {"mode 4, set 1", 1, 0x10, 0x18, 5 * 32, 0x39, 35, 36, "44776655"},
        {"mode 5", 1, 0x14, 0x08, 32, 0xF0, 26, 26, "99990000"},
        {"mode 6, last byte", 1, 0x18, 0x08, 191 * 32 + 31, 0x1B, 216, 216, "00112233"},
        {"mode 6, set 1", 1, 0x18, 0x18, 100 * 32, 0x1B, 125, 125, "44556677"},
        {"mode 7", 1, 0x1C, 0x08, 0, 0x80, 25, 25, "90000000"},
        {"mode 7, bank 1", 1, 0x1C, 0x08, 2048, 0x80, 89, 89, "90000000"},
        {"mode 7, set 1", 1, 0x1C, 0x18, 4096 + 5, 0xA5, 153, 153, "94944949"},
        {"bank bits do not change the mode", 2, 0x1F, 0x08, 0, 0x80, 25, 25, "90000000"},
    };
    for (const ByteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so it is called again here to clear the byte and
        // the pixels of the previous case.
        SetUp();
        memory_setting_set(&MachineConfig::extended_gfx, c.extended_gfx);
        ext_gfx_register = c.ext_register;
        output_latch = c.latch;
        if (c.extended_gfx) {
            ext_video_ram.bytes[c.offset] = c.value;
        } else {
            main_memory.bytes[0x7000 + c.offset] = c.value;
        }
        render_frame();
        // A data row has 32 bytes, 8 pixels apart, starting at x 32; byte 31 starts at x 280. In
        // mode 0 this window holds only the first 8 of the byte's 12 pixels, hence 00011122 for
        // 0x1B.
        const int x = 32 + 8 * (c.offset % 32);
        // An empty byte is colour 0 (or 4): the border colour of two-colour
        // modes and the first colour of four-colour ones.
        const std::string empty = repeat(c.latch & 0x10 ? '4' : '0', 8);
        for (int row = c.first_row; row <= c.last_row; ++row) {
            EXPECT_EQ(pixels(row, x, 8), c.expected) << "row " << row;
        }
        // Picture rows run from 25 to 216. Beyond them lies the border, not an empty byte, so the
        // neighbour checks stop there.
        if (c.first_row > 25) {
            EXPECT_EQ(pixels(c.first_row - 1, x, 8), empty);
        }
        if (c.last_row < 216) {
            EXPECT_EQ(pixels(c.last_row + 1, x, 8), empty);
        }
    }
}

TEST_F(GraphicsRows, SidesTakeTheColourSet) {
    for (uint8_t latch : {0x08, 0x18}) {
        output_latch = latch;
        main_memory.bytes[0x7000] = 0xFF;
        // Memory is the same in both passes, so the second one also needs the renderer to redraw
        // the row for a change of latch alone.
        render_row(25);
        const char side = latch & 0x10 ? '4' : '0';
        EXPECT_EQ(pixels(25, 0, 32), repeat(side, 32));
        EXPECT_EQ(pixels(25, 288, 32), repeat(side, 32));
        EXPECT_EQ(pixels(25, 32, 8), latch & 0x10 ? "77777777" : "33333333");
    }
}

TEST_F(GraphicsRows, ModeZeroLastDotReachesOverTheRightBorder) {
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    ext_gfx_register = 0x00;
    output_latch = 0x08;
    std::memset(ext_video_ram.bytes, 0xFF, sizeof ext_video_ram.bytes);
    render_frame();
    for (int row : {25, 26, 100, 216}) {
        EXPECT_EQ(pixels(row, 0, 32), repeat('0', 32)) << row;
        // Byte 31 starts at x 280 and is 12 pixels wide, so colour runs from x 32 to 291, which is
        // 260 pixels, 4 of them past the usual edge at 288.
        EXPECT_EQ(pixels(row, 32, 260), repeat('3', 260)) << row;
        EXPECT_EQ(pixels(row, 292, 28), repeat('0', 28)) << row;
    }

    // Byte 31's dots: 3, 3 and 3 pixels, then its fourth over x 289-291.
    struct {
        uint8_t latch;
        const char *expected; // x 280-292
    } tails[] = {{0x08, "0001112223330"}, {0x18, "4445556667774"}};
    for (const auto &tail : tails) {
        std::memset(ext_video_ram.bytes, 0, sizeof ext_video_ram.bytes);
        ext_video_ram.bytes[31] = 0x1B;
        output_latch = tail.latch;
        render_row(25);
        EXPECT_EQ(pixels(25, 280, 13), tail.expected);
    }
}

TEST_F(GraphicsRows, ModeZeroBytesOverlapTheirNeighbours) {
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    ext_gfx_register = 0x00;
    output_latch = 0x08;
    ext_video_ram.bytes[0] = 0xFF; // dots of colour 3, the fourth under byte 1
    ext_video_ram.bytes[1] = 0x55; // dots of colour 1
    // Bytes are 12 pixels wide but 8 apart, and the later one wins. Byte 0 would cover x 32-43,
    // but byte 1 takes over from x 40, and the empty byte 2 from x 48.
    render_row(25);
    EXPECT_EQ(pixels(25, 32, 18), "33333333"
                                  "11111111"
                                  "00");
}

} // namespace
