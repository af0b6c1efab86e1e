/*
 * Writes patterned pictures to files in the test directory, reads them back and compares them,
 * then feeds the reader hand-made files that break the format in various ways. The pixel buffers
 * span the whole Framebuffer, which has more rows than the picture, so the tests can also show
 * that the extra rows are ignored. Colour checks go through the palette, independently of the
 * conversion under test.
 */
#include "tests/support/framebuffer_image.h"

#include "shell/framebuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string temp_path(const char *name) {
    return testing::TempDir() + name;
}

void write_file(const std::string &path, const std::string &header, size_t body_bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The filler byte has no meaning; the reader cares about the length of the body, not its
    // values.
    std::string contents = header + std::string(body_bytes, '\x40');
    if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
}

// Every palette index at a known place, so a wrong colour or a shifted row shows.
std::vector<uint8_t> pattern() {
    std::vector<uint8_t> pixels(FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    // The index steps up every 7 pixels and once more at each new row. Pixels 0 to 6 have index 0
    // and 7 to 13 index 1, while pixel 320 has 45 + 1 = 46, reduced to the palette size.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i / 7 + i / 320) % PALETTE_SIZE);
    return pixels;
}

TEST(FramebufferImage, WritesPaletteColoursRowByRow) {
    std::vector<uint8_t> pixels = pattern();
    std::string path = temp_path("roundtrip.ppm");
    ASSERT_TRUE(framebuffer_write_ppm(path.c_str(), pixels.data()));

    std::vector<uint8_t> rgb(FRAMEBUFFER_IMAGE_BYTES);
    ASSERT_TRUE(framebuffer_read_ppm(path.c_str(), rgb.data()));
    // These take in both sides of the first row's end and the very last pixel, where an error in
    // row length or total size would show.
    for (int i : {0, 1, 319, 320, 321, 5000, 320 * 240 - 1}) {
        uint32_t colour = palette[pixels[i]];
        EXPECT_EQ(rgb[i * 3], uint8_t(colour >> 16)) << i;
        EXPECT_EQ(rgb[i * 3 + 1], uint8_t(colour >> 8)) << i;
        EXPECT_EQ(rgb[i * 3 + 2], uint8_t(colour)) << i;
    }
    EXPECT_EQ(framebuffer_compare_ppm(path.c_str(), pixels.data()), 0);
}

TEST(FramebufferImage, CompareCountsColourDifferencesOnlyInShownRows) {
    std::vector<uint8_t> pixels = pattern();
    std::string path = temp_path("compare.ppm");
    ASSERT_TRUE(framebuffer_write_ppm(path.c_str(), pixels.data()));

    // Rows 240-242 are never shown and not part of the picture.
    pixels[240 * 320 + 5] ^= 1;
    EXPECT_EQ(framebuffer_compare_ppm(path.c_str(), pixels.data()), 0);

    // Indices 8 and 13 are both black: the same colour is no difference.
    pixels[100] = COLOUR_BLACK;
    std::vector<uint8_t> other = pixels;
    other[100] = COLOUR_BLACK_2;
    ASSERT_TRUE(framebuffer_write_ppm(path.c_str(), pixels.data()));
    EXPECT_EQ(framebuffer_compare_ppm(path.c_str(), other.data()), 0);

    // The later pixel, 76799, is changed before the earlier one, 977, and both end up with
    // different colours in the file and in memory. The reported first difference has to follow the
    // position, not the order of these lines.
    other[239 * 320 + 319] = COLOUR_GREY;
    other[3 * 320 + 17] = COLOUR_RED;
    pixels[3 * 320 + 17] = COLOUR_GREEN;
    pixels[239 * 320 + 319] = COLOUR_BUFF;
    ASSERT_TRUE(framebuffer_write_ppm(path.c_str(), pixels.data()));
    long first = -1;
    EXPECT_EQ(framebuffer_compare_ppm(path.c_str(), other.data(), &first), 2);
    EXPECT_EQ(first, 3 * 320 + 17);
}

TEST(FramebufferImage, RejectsIndicesOutsideThePalette) {
    std::vector<uint8_t> pixels(FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT, 0);
    // PALETTE_SIZE itself is the lowest index that is out of range.
    pixels[1234] = PALETTE_SIZE;
    EXPECT_FALSE(framebuffer_write_ppm(temp_path("bad_index.ppm").c_str(), pixels.data()));
}

TEST(FramebufferImage, ReadRejectsFilesNotInTheExpectedFormat) {
    struct Case {
        const char *name;
        std::string header;
        size_t body;
        bool accepted;
    };
    const size_t full = FRAMEBUFFER_IMAGE_BYTES;
    // The width in the huge number case has twenty digits, more than a 64-bit long can hold, so it
    // has to be refused while it is being read. The last case ends right after a digit, without
    // the whitespace that must close a number.
    const Case cases[] = {
        {"plain", "P6\n320 240\n255\n", full, true},
        {"comment", "P6\n# made by hand\n320 240\n255\n", full, true},
        {"wrong magic", "P3\n320 240\n255\n", full, false},
        {"wrong width", "P6\n321 240\n255\n", full, false},
        {"wrong height", "P6\n320 243\n255\n", full, false},
        {"wide samples", "P6\n320 240\n65535\n", full, false},
        {"short data", "P6\n320 240\n255\n", full - 1, false},
        {"trailing data", "P6\n320 240\n255\n", full + 1, false},
        {"huge number", "P6\n99999999999999999999 240\n255\n", full, false},
        {"empty", "", 0, false},
        {"header only", "P6\n320", 0, false},
    };
    std::vector<uint8_t> rgb(FRAMEBUFFER_IMAGE_BYTES);
    for (const Case &c : cases) {
        // The cases share one file name; opening it for writing empties it, so nothing is left
        // over from the case before.
        std::string path = temp_path("format.ppm");
        write_file(path, c.header, c.body);
        EXPECT_EQ(framebuffer_read_ppm(path.c_str(), rgb.data()), c.accepted) << c.name;
    }
    EXPECT_FALSE(framebuffer_read_ppm(temp_path("does_not_exist.ppm").c_str(), rgb.data()));
    std::vector<uint8_t> pixels(FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT, 0);
    // A missing file must give -1, since 0 would mean an equal picture.
    EXPECT_EQ(framebuffer_compare_ppm(temp_path("does_not_exist.ppm").c_str(), pixels.data()), -1);
}

} // namespace
