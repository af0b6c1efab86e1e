// Whole screens compared with pictures kept in tests/video/golden, checked
// by eye once. TARN_REGENERATE_GOLDEN=1 rewrites them; do that only on purpose.
#include "video_fixture.h"

#include "tests/support/framebuffer_image.h"

#include <string>

namespace {

class GoldenPictures : public VideoTest {
  protected:
    static std::string golden(const char *name) {
        return std::string(TARN_SOURCE_DIR) + "/tests/video/golden/" + name + ".ppm";
    }

    // Two frames: the first leaves the border latch as a running machine would.
    static void check_screen(const char *name) {
        render_frame();
        render_frame();
        long first = -1;
        const long differences =
            framebuffer_check_golden(golden(name).c_str(), framebuffer.pixels, &first);
        EXPECT_EQ(differences, 0) << name << ": first difference at x " << first % 320 << ", y "
                                  << first / 320 << " (-1: picture missing or unreadable)";
    }

    // Stripes, colour bars and a diagonal, so every mode shows its dot
    // shapes, its colours and which data row each line comes from.
    static void fill_test_pattern(uint8_t *memory, int bytes) {
        for (int offset = 0; offset < bytes; ++offset) {
            const int row = offset / 32, column = offset % 32;
            uint8_t value;
            if (column < 8) {
                value = uint8_t(((column / 2 + row / 8) & 3) * 0x55); // solid bars
            } else if (column < 16) {
                value = (row & 1) ? 0xE4 : 0x1B; // all four colours per byte
            } else if (column < 24) {
                value = uint8_t(0x80 >> ((row + column) & 7)); // diagonal
            } else {
                value = uint8_t(row); // the row number in binary
            }
            memory[offset] = value;
        }
    }
};

TEST_F(GoldenPictures, AllCharacterCodes) {
    for (int i = 0; i < 512; ++i) main_memory.bytes[0x7000 + i] = uint8_t(i);
    check_screen("text_all_codes");
}

TEST_F(GoldenPictures, AllCharacterCodesColourSet1) {
    for (int i = 0; i < 512; ++i) main_memory.bytes[0x7000 + i] = uint8_t(i);
    output_latch = LATCH_CSS;
    check_screen("text_all_codes_css1");
}

TEST_F(GoldenPictures, StandardGraphicsColourSet1) {
    fill_test_pattern(main_memory.bytes + 0x7000, 0x800);
    output_latch = LATCH_GRAPHICS | LATCH_CSS;
    check_screen("graphics_standard_css1");
}

TEST_F(GoldenPictures, ExtendedGraphicsModes) {
    for (int mode = 0; mode < 8; ++mode) {
        SetUp();
        memory_setting_set(&MachineConfig::extended_gfx, 1);
        ext_gfx_register = uint8_t(mode << 2);
        output_latch = LATCH_GRAPHICS;
        fill_test_pattern(ext_video_ram.bytes, sizeof ext_video_ram.bytes);
        const std::string name = "graphics_mode_" + std::to_string(mode);
        check_screen(name.c_str());
    }
}

} // namespace
