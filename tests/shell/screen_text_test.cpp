// The text screen read as characters: the decoding of every byte, reading
// video memory as the renderer does, and the search of --until-text.
#include "shell/screen_text.h"

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The character set in glyph order, as the character generator's chart has it.
const char character_chart[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?";
// 64 glyphs and the closing zero. A glyph's position is its character code, so a lost or doubled
// character would shift every code after it.
static_assert(sizeof character_chart == 64 + 1);

// These tests work on the machine's global state: the latch and the graphics setting are saved and
// put back, while video memory is simply blanked again before each test.
class ScreenTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_latch = output_latch;
        saved_gfx = config.extended_gfx;
        output_latch = 0;
        memory_setting_set(&MachineConfig::extended_gfx, 0);
        // 0x20 is the space in glyph order, and 512 bytes are the 16 rows of 32 cells.
        memset(main_memory.bytes + 0x7000, 0x20, 512);
    }
    void TearDown() override {
        output_latch = saved_latch;
        memory_setting_set(&MachineConfig::extended_gfx, saved_gfx);
    }
    // Codes for an ASCII string as the ROM stores them (letters 0x01-0x1A).
    static void put(int row, int column, const std::string &text, uint8_t inverse = 0) {
        for (size_t i = 0; i < text.size(); i++) {
            const char *at = strchr(character_chart, text[i]);
            ASSERT_NE(at, nullptr) << text;
            // Nothing stops at column 31: longer text runs on into the next row, as the addresses
            // do. Glyph codes stay below 0x40, so that bit is free to mark inverse video: "I" is
            // 0x09 plain and 0x49 inverse.
            main_memory.bytes[0x7000 + row * 32 + column + int(i)] =
                uint8_t((at - character_chart) | inverse);
        }
    }
    static std::string row_of(const ScreenText &s, int row) {
        return std::string(s.cells + row * 32, 32);
    }
    uint8_t saved_latch;
    int32_t saved_gfx;
};

TEST(ScreenTextChar, EveryCharacterPlainAndInverse) {
    for (int code = 0; code < 64; code++) {
        EXPECT_EQ(screen_text_char(uint8_t(code)), character_chart[code]) << std::hex << code;
        EXPECT_EQ(screen_text_char(uint8_t(0x40 + code)), character_chart[code])
            << "inverse " << std::hex << 0x40 + code;
    }
}

TEST(ScreenTextChar, SemigraphicsReadAsSpaceOrHash) {
    struct Case {
        uint8_t code;
        char expected;
    };
    // The low four bits decide: zero reads as a space, anything else as "#". The bits above them
    // do not matter, so 0x90 and 0xF0 are spaces while 0x9A and 0xE4 are "#".
    const Case cases[] = {
        {0x80, ' '}, {0x8F, '#'}, {0x81, '#'}, {0x88, '#'}, {0x90, ' '}, {0x9A, '#'},
        {0xC5, '#'}, {0xF0, ' '}, {0xFF, '#'}, {0xA0, ' '}, {0xB6, '#'}, {0xE4, '#'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(screen_text_char(c.code), c.expected) << std::hex << int(c.code);
}

// "#" exactly for the semigraphics cells in which the renderer lights any
// pixel in another colour than the background.
TEST_F(ScreenTextTest, SemigraphicsHashWhereTheRendererLightsAQuarter) {
    // The 128 semigraphics codes 0x80 to 0xFF fill the first four text rows, which is why only
    // four rows of glyphs are drawn.
    for (int i = 0; i < 128; i++) main_memory.bytes[0x7000 + i] = uint8_t(0x80 + i);
    for (int row = VIDEO_FIRST_ACTIVE_ROW; row < VIDEO_FIRST_ACTIVE_ROW + 4 * GLYPH_ROWS; row++)
        video_draw_active_line(row);
    video_rows_forget();
    ScreenText screen;
    screen_text_read(&screen);
    for (int i = 0; i < 128; i++) {
        // Cell 33, for example, is column 1 of text row 1, so its corner lies 8 pixels right of
        // and 12 rows below the active area's corner.
        const int x0 = VIDEO_ACTIVE_LEFT + 8 * (i % 32),
                  y0 = VIDEO_FIRST_ACTIVE_ROW + 12 * (i / 32);
        bool lit = false;
        for (int y = y0; y < y0 + GLYPH_ROWS; y++)
            for (int x = x0; x < x0 + 8; x++)
                lit |= framebuffer.pixels[y * FRAMEBUFFER_WIDTH + x] != COLOUR_DARK_GREEN;
        EXPECT_EQ(screen.cells[i], lit ? '#' : ' ') << std::hex << 0x80 + i;
    }
}

TEST_F(ScreenTextTest, ReadsVideoMemoryRowByRow) {
    put(0, 0, "TARN FREE ROM");
    put(3, 0, "READY");
    put(15, 27, "END?!");
    put(5, 4, "INVERSE", 0x40);
    main_memory.bytes[0x7000 + 7 * 32 + 1] = 0x9F; // a lit block
    main_memory.bytes[0x7000 + 7 * 32 + 2] = 0x90; // an empty block
    ScreenText screen;
    // The read fills screen from video memory as it stands, so it has to follow every put.
    screen_text_read(&screen);
    EXPECT_EQ(row_of(screen, 0), "TARN FREE ROM                   ");
    EXPECT_EQ(row_of(screen, 3), "READY                           ");
    EXPECT_EQ(row_of(screen, 5), "    INVERSE                     ");
    EXPECT_EQ(row_of(screen, 7), " #                              ");
    EXPECT_EQ(row_of(screen, 15), "                           END?!");
}

TEST_F(ScreenTextTest, ExtendedGraphicsTextComesFromItsVideoMemory) {
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    // SetUp blanks main memory only, so this memory needs its own blanking before row 0 can be
    // compared whole.
    memset(ext_video_ram.bytes, 0x20, 512);
    ext_video_ram.bytes[0] = 0x05;        // E
    ext_video_ram.bytes[511] = 0x18;      // X
    // 0x0D would read as "M" in column 1, which the blank expected there rules out.
    main_memory.bytes[0x7000 + 1] = 0x0D; // not shown with the modification
    ScreenText screen;
    screen_text_read(&screen);
    EXPECT_EQ(row_of(screen, 0), "E                               ");
    EXPECT_EQ(screen.cells[511], 'X');
}

TEST_F(ScreenTextTest, GraphicsModeReadsAsSpaces) {
    // The codes stay in video memory; the latch set next is what turns every cell into a space.
    put(0, 0, "HIDDEN");
    output_latch = LATCH_GRAPHICS | LATCH_CSS;
    ScreenText screen;
    screen_text_read(&screen);
    EXPECT_EQ(std::string(screen.cells, SCREEN_TEXT_CELLS), std::string(SCREEN_TEXT_CELLS, ' '));
    EXPECT_FALSE(screen_text_shows(&screen, "HIDDEN"));
}

TEST_F(ScreenTextTest, UntilTextMatching) {
    put(2, 0, "READY");
    // WRAP fills columns 28 to 31, cells 220 to 223, and PED LINE starts at cell 224, so the two
    // are adjacent in the cell array and match as one text.
    put(6, 28, "WRAP");
    put(7, 0, "PED LINE");
    put(9, 3, "INV", 0x40);
    // Takes cells 507 to 511, the last five, so a match of one more character has no cell left.
    put(15, 27, "LAST!");
    ScreenText screen;
    screen_text_read(&screen);
    struct Case {
        const char *text;
        bool expected;
    };
    const Case cases[] = {
        {"READY", true},      {"ready", true}, // lower case matches the upper-case screen
        {"ReAdY", true},      {"READY ", true},
        {"READY!", false},    {"WRAPPED LINE", true}, // across the end of a row
        {"INV", true},                                // inverse video reads as plain
        {"LAST!", true},                              // the very end of the screen
        {"LAST!X", false},                            // would run past it
        {"NOT THERE", false}, {"@", false},
        {"", true},           {"   READY", true}, // the blank end of row 1 runs on into row 2
    };
    for (const Case &c : cases)
        EXPECT_EQ(screen_text_shows(&screen, c.text), c.expected) << '"' << c.text << '"';
    // 600 characters are more than the 512 cells, so no start position can fit them, however many
    // blanks the screen has.
    const std::string long_text(600, ' ');
    EXPECT_FALSE(screen_text_shows(&screen, long_text.c_str()));
}

TEST_F(ScreenTextTest, WritesSixteenLinesOfThirtyTwo) {
    put(0, 0, "HELLO");
    put(15, 31, "Z");
    ScreenText screen;
    screen_text_read(&screen);
    char path[] = "/tmp/tarn-screen-text-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp is used only for a unique name; the save opens the path itself and has to replace
    // the empty file there.
    close(fd);
    ASSERT_EQ(screen_text_save(&screen, path), 0);
    FILE *in = fopen(path, "rb");
    ASSERT_NE(in, nullptr);
    std::string written;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = fgetc(in)) != EOF;) written += char(c);
    fclose(in);
    // Removed before the comparison, so a mismatch leaves no file behind.
    remove(path);
    // Trailing blanks are kept: 5 letters and 27 spaces make 32 characters, and 16 such lines with
    // their newlines make 528 bytes.
    std::string expected = "HELLO" + std::string(27, ' ') + "\n";
    for (int r = 1; r < 15; r++) expected += std::string(32, ' ') + "\n";
    expected += std::string(31, ' ') + "Z\n";
    EXPECT_EQ(written, expected);
    EXPECT_EQ(screen_text_save(&screen, "/no/such/folder/screen.txt"), 1);
}

} // namespace
