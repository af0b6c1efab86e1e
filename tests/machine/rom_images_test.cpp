#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "media/images.h"
#include "shell/framebuffer.h"
#include "tests/machine/machine_state.h"

namespace {

// Byte i of a test image is a pattern that differs from 0x00, 0x7F and 0xFF.
uint8_t pattern(int i, int seed) {
    return static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
}

void image_write(const char *name, int size, int seed) {
    FILE *file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < size; i++) std::fputc(pattern(i, seed), file);
    std::fclose(file);
}

class RomImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_state_clear();
        ASSERT_TRUE(folder_.ok());
        std::strcpy(config.rom_file, "vzrom.v20");
        std::strcpy(config.dos_rom_file, "vzdos.rom");
        // What the areas held before the load, to see what the load touched.
        std::memset(main_memory.bytes, 0x5A, 0x7000);
    }
    ScratchFolder folder_;
};

struct RomCase {
    int file_size; // -1 missing, -2 a folder of that name
    int loaded;    // bytes of the file expected at 0x0000
    bool touched;  // whether the ROM and cartridge areas were written at all
};

TEST_F(RomImagesTest, SystemRomSizes) {
    const RomCase cases[] = {{16384, 16384, true}, {12288, 12288, true}, {20000, 16384, true},
                             {0, 0, false},        {1, 1, true},         {-1, 0, false},
                             {-2, 0, false}};
    for (const RomCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "file size " << c.file_size);
        std::memset(main_memory.bytes, 0x5A, 0x7000);
        std::filesystem::remove_all("vzrom.v20");
        if (c.file_size >= 0) image_write("vzrom.v20", c.file_size, 3);
        if (c.file_size == -2) {
            ASSERT_EQ(mkdir("vzrom.v20", 0700), 0);
        }
        config.dos_rom_enabled = 0;
        system_roms_load();
        // An empty file counts as no ROM at all; any other is loaded, its
        // size kept for the message about a short one.
        EXPECT_EQ(system_rom_missing, c.file_size <= 0 ? 1 : 0);
        if (c.file_size >= 0) {
            EXPECT_EQ(system_rom_size, c.file_size);
        }
        if (!c.touched) {
            for (int a = 0; a < 0x7000; a++) ASSERT_EQ(main_memory.bytes[a], 0x5A) << a;
            continue;
        }
        for (int a = 0; a < 0x4000; a++)
            ASSERT_EQ(main_memory.bytes[a], a < c.loaded ? pattern(a, 3) : 0xFF) << a;
        for (int a = 0x4000; a < 0x6000; a++) ASSERT_EQ(main_memory.bytes[a], 0x7F) << a;
        // Without the DOS ROM the last 2 KB of the cartridge area stay.
        for (int a = 0x6000; a < 0x7000; a++) ASSERT_EQ(main_memory.bytes[a], 0x5A) << a;
    }
}

TEST_F(RomImagesTest, DosRomSizes) {
    const RomCase cases[] = {{10240, 10240, true},
                             {8192, 8192, true},
                             {30000, 10240, true},
                             {-1, 0, false},
                             {-2, 0, false}};
    image_write("vzrom.v20", 16384, 3);
    for (const RomCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "file size " << c.file_size);
        std::memset(main_memory.bytes, 0x5A, 0x7000);
        std::filesystem::remove_all("vzdos.rom");
        if (c.file_size >= 0) image_write("vzdos.rom", c.file_size, 9);
        if (c.file_size == -2) {
            ASSERT_EQ(mkdir("vzdos.rom", 0700), 0);
        }
        config.dos_rom_enabled = 1;
        system_roms_load();
        EXPECT_EQ(main_memory.bytes[0x3FFF], pattern(0x3FFF, 3));
        for (int a = 0x4000; a < 0x6800; a++) {
            int i = a - 0x4000;
            uint8_t expected =
                c.touched ? (i < c.loaded ? pattern(i, 9) : 0xFF) : (a < 0x6000 ? 0x7F : 0x5A);
            ASSERT_EQ(main_memory.bytes[a], expected) << a;
        }
        EXPECT_EQ(main_memory.bytes[0x6800], 0x5A);
    }
}

TEST_F(RomImagesTest, DosRomOnlyWhenEnabledIsExactlyOne) {
    image_write("vzrom.v20", 16384, 3);
    image_write("vzdos.rom", 10240, 9);
    config.dos_rom_enabled = 2;
    system_roms_load();
    EXPECT_EQ(main_memory.bytes[0x4000], 0x7F);
    EXPECT_EQ(main_memory.bytes[0x6000], 0x5A);
}

TEST_F(RomImagesTest, UnterminatedNameFieldEndsAtTheFieldEnd) {
    // A 512-character name with no NUL, followed directly by the DOS name:
    // reading past the field would ask for "vzrom.v20" instead.
    std::string name;
    while (name.size() < 504) name += "./";
    name += "vzrom.v2";
    ASSERT_EQ(name.size(), 512u);
    std::memcpy(config.rom_file, name.data(), 512);
    std::strcpy(config.dos_rom_file, "0");
    image_write("vzrom.v2", 16384, 5);
    image_write("vzrom.v20", 16384, 6);
    config.dos_rom_enabled = 0;
    system_roms_load();
    EXPECT_EQ(main_memory.bytes[0x0000], pattern(0, 5));
    EXPECT_EQ(main_memory.bytes[0x3FFF], pattern(0x3FFF, 5));
}

TEST_F(RomImagesTest, CartridgeAndRomImagesStoreExactlyTheFile) {
    image_write("cart.rom", 8192, 11);
    memory_setting_set(&MachineConfig::write_to_cartridge, 0); // loaders ignore protection
    image_load(0x4000, "cart.rom");
    for (int i = 0; i < 8192; i++) ASSERT_EQ(main_memory.bytes[0x4000 + i], pattern(i, 11));
    EXPECT_EQ(main_memory.bytes[0x6000], 0x5A);
    EXPECT_EQ(main_memory.bytes[0x3FFF], 0x5A);

    image_write("system.rom", 16384, 12);
    image_load(0x0000, "system.rom");
    EXPECT_EQ(main_memory.bytes[0x3FFF], pattern(0x3FFF, 12));
    EXPECT_EQ(main_memory.bytes[0x4000], pattern(0, 11));
}

TEST_F(RomImagesTest, ImageLoadStopsAtTheTopOfMemory) {
    std::memset(main_memory.bytes, 0x5A, sizeof main_memory.bytes);
    image_write("big.bin", 6000, 13);
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF); // loaders ignore the top too
    image_load(0xF000, "big.bin");
    for (int i = 0; i < 4096; i++) ASSERT_EQ(main_memory.bytes[0xF000 + i], pattern(i, 13));
    EXPECT_EQ(main_memory.bytes[0xEFFF], 0x5A);
    EXPECT_EQ(main_memory.bytes[0x0000], 0x5A); // no wrap
    image_load(0xFFFF, "big.bin");
    EXPECT_EQ(main_memory.bytes[0xFFFF], pattern(0, 13));
    EXPECT_EQ(main_memory.bytes[0x0000], 0x5A);
}

TEST_F(RomImagesTest, ImageLoadOfMissingOrFolderOrNullDoesNothing) {
    ASSERT_EQ(mkdir("folder", 0700), 0);
    image_load(0x4000, "missing.rom");
    image_load(0x4000, "folder");
    image_load(0x4000, nullptr);
    image_load(0x4000, "");
    for (int a = 0; a < 0x7000; a++) ASSERT_EQ(main_memory.bytes[a], 0x5A) << a;
}

TEST_F(RomImagesTest, FontLoadReplacesOnlyItsLength) {
    GlyphTable saved = glyph_table;
    std::memset(glyph_table.bytes, 0xC3, sizeof glyph_table.bytes);
    image_write("small.fnt", 12, 14);
    font_load("small.fnt");
    for (int i = 0; i < 12; i++) ASSERT_EQ(glyph_table.bytes[i], pattern(i, 14));
    for (int i = 12; i < 960; i++) ASSERT_EQ(glyph_table.bytes[i], 0xC3);

    image_write("big.fnt", 2000, 15);
    font_load("big.fnt");
    for (int i = 0; i < 960; i++) ASSERT_EQ(glyph_table.bytes[i], pattern(i, 15));

    ASSERT_EQ(mkdir("fonts", 0700), 0);
    font_load("fonts");
    font_load("missing.fnt");
    EXPECT_EQ(glyph_table.bytes[0], pattern(0, 15));
    glyph_table = saved;
}

// A font loaded while the beam is halfway down the text shows from the next
// line drawn, not only from the next frame.
TEST_F(RomImagesTest, AFontShowsFromTheNextLineDrawn) {
    const GlyphTable saved = glyph_table;
    glyph_table = glyph_table_builtin;
    std::memset(main_memory.bytes + 0x7000, 0x01, 512); // "A" in every cell
    output_latch = 0;                                   // text
    video_rows_forget();
    for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) video_render_line();
    FILE *file = std::fopen("solid.fnt", "wb");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 960; i++) std::fputc(0xFF, file); // every dot set
    std::fclose(file);

    const int first_active_line = 13 + 25 + 25; // VZ200 PAL
    const int half = first_active_line + 96;    // the first glyph row of text row 8
    // The old font leaves that row blank (dark green).
    EXPECT_EQ(framebuffer.pixels[(25 + 96) * FRAMEBUFFER_WIDTH + 100], COLOUR_DARK_GREEN);
    font_load("solid.fnt");
    for (scanline = half; scanline < first_active_line + 192; ++scanline) video_render_line();
    scanline = 0;
    for (int row : {25 + 96, 25 + 150, 25 + 191})
        for (int x = 32; x < 288; x++)
            ASSERT_EQ(framebuffer.pixels[row * FRAMEBUFFER_WIDTH + x], COLOUR_GREEN)
                << "row " << row << " x " << x;
    // The lines the beam had passed keep the old font until the next frame.
    EXPECT_EQ(framebuffer.pixels[(25 + 95) * FRAMEBUFFER_WIDTH + 100], COLOUR_DARK_GREEN);
    glyph_table = saved;
}

TEST_F(RomImagesTest, CartridgeAreaIsBlankedAgainByReset) {
    image_write("vzrom.v20", 16384, 3);
    image_write("cart.rom", 8192, 11);
    config.dos_rom_enabled = 0;
    image_load(0x4000, "cart.rom");
    machine_reset();
    EXPECT_EQ(main_memory.bytes[0x4000], 0x7F);
    EXPECT_EQ(main_memory.bytes[0x5FFF], 0x7F);
}

} // namespace
