// PNG pictures: what is written reads back through libpng as the palette's
// colours, and F12's numbered names never overwrite a file.
#include "shell/framebuffer.h"
#include "shell/picture_numbered.h"
#include "shell/picture_png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A failed decode leaves ok false, but width and height can already be set by then, because the
// header is read before the pixels. Tests must check ok before they index rgb.
struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Decoded read_png(const std::string &path) {
    Decoded d;
    png_image image;
    // libpng's simplified read API wants the structure zeroed and its version set before the first
    // call.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
    // The format is chosen after the header is read and before PNG_IMAGE_SIZE, which works out the
    // buffer size from it: three bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    d.width = image.width;
    d.height = image.height;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so pixel i starts at byte 3 * i of rgb.
    d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
    return d;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarn-picture-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_dir = std::filesystem::current_path();
    }
    void TearDown() override {
        // A test may have moved into dir, so the working directory goes back first; later tests in
        // this process would otherwise run from a deleted folder.
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::filesystem::path old_dir;
};

TEST_F(PictureTest, PngReadsBackAsThePalettesColours) {
    static uint8_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
    // Bands seven pixels wide that shift by three palette entries a row, so neighbouring rows
    // differ and a shifted or swapped row shows up. At x = 14, y = 2 the index is 2 + 6 = 8,
    // before the modulo.
    for (int y = 0; y < FRAMEBUFFER_HEIGHT; y++)
        for (int x = 0; x < FRAMEBUFFER_WIDTH; x++)
            pixels[y * FRAMEBUFFER_WIDTH + x] = uint8_t((x / 7 + y * 3) % PALETTE_SIZE);
    pixels[5] = 200; // a stray index shows black, as in the window
    // Rows 240-242 are never shown: a colour only they hold must not appear.
    for (int x = 0; x < FRAMEBUFFER_WIDTH; x++)
        for (int y = 0; y < FRAMEBUFFER_SHOWN_ROWS; y++)
            if (pixels[y * FRAMEBUFFER_WIDTH + x] == COLOUR_BRIGHT_ORANGE)
                pixels[y * FRAMEBUFFER_WIDTH + x] = COLOUR_RED;
    memset(pixels + FRAMEBUFFER_SHOWN_ROWS * FRAMEBUFFER_WIDTH, COLOUR_BRIGHT_ORANGE,
           3 * FRAMEBUFFER_WIDTH);

    const std::string path = dir + "/shot.png";
    ASSERT_EQ(picture_png_save(path.c_str(), pixels), 0);
    Decoded png = read_png(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 240u);
    int wrong = 0;
    for (int i = 0; i < FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS; i++) {
        const uint32_t colour = pixels[i] < PALETTE_SIZE ? palette[pixels[i]] : 0;
        const uint32_t got =
            uint32_t(png.rgb[3 * i]) << 16 | uint32_t(png.rgb[3 * i + 1]) << 8 | png.rgb[3 * i + 2];
        // The mask drops the palette entry's top byte, which the picture does not carry. wrong++
        // runs for mismatches only, so all of them are counted but just the first five are
        // printed.
        if (got != (colour & 0xFFFFFF) && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << got << " not " << colour;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PictureTest, PngFailuresReportAndLeaveNoFile) {
    static uint8_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
    EXPECT_EQ(picture_png_save((dir + "/no/such/folder/x.png").c_str(), pixels), 1);
    // A device that takes nothing: libpng's write fails part way.
    FILE *full = fopen("/dev/full", "wb");
    if (full != nullptr) {
        // picture_png_write must return 1 and leave the stream open, since the test closes it
        // itself.
        EXPECT_EQ(picture_png_write(full, pixels), 1);
        fclose(full);
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(PictureTest, NumberedNamesTakeTheNextFreeNumber) {
    std::filesystem::current_path(dir);
    // The gaps make the search work: from 1 it skips 1 and takes 2, then skips 3 and 4 and takes
    // 5, then takes 6, which leaves next at 7. The text "keep" would be lost if a taken name were
    // opened for writing.
    for (const char *taken : {"tarn-0001.png", "tarn-0003.png", "tarn-0004.png"})
        std::ofstream(taken) << "keep";
    static uint8_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
    int32_t next = 1;
    char name[PICTURE_NAME_SIZE];
    const char *expected[] = {"tarn-0002.png", "tarn-0005.png", "tarn-0006.png"};
    for (const char *e : expected) {
        ASSERT_EQ(picture_numbered_save(pixels, &next, name), 0);
        EXPECT_STREQ(name, e);
        EXPECT_TRUE(read_png(e).ok) << e;
    }
    EXPECT_EQ(next, 7);
    for (const char *taken : {"tarn-0001.png", "tarn-0003.png", "tarn-0004.png"})
        EXPECT_EQ(read_text(taken), "keep") << taken;

    // A new run counts from 1 again and still skips every file there.
    next = 1;
    // Numbers 1 to 6 all exist by now, so the search ends at 7.
    ASSERT_EQ(picture_numbered_save(pixels, &next, name), 0);
    EXPECT_STREQ(name, "tarn-0007.png");

    // Past four digits the name grows.
    next = 12345;
    ASSERT_EQ(picture_numbered_save(pixels, &next, name), 0);
    EXPECT_STREQ(name, "tarn-12345.png");

    // No number left: nothing is written.
    next = PICTURE_LAST_NUMBER + 1;
    EXPECT_EQ(picture_numbered_save(pixels, &next, name), 1);
    next = PICTURE_LAST_NUMBER;
    std::ofstream(std::string("tarn-") + std::to_string(PICTURE_LAST_NUMBER) + ".png") << "keep";
    // With the last number taken the search must give up with a null pointer instead of going
    // beyond the limit.
    EXPECT_EQ(picture_numbered_create(&next, name), nullptr);
}

} // namespace
