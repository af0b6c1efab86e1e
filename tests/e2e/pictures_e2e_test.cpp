// The window's picture keys and size, with real key events under Xvfb: F12
// saves numbered PNGs equal to the window, --scale sizes the window, F11
// toggles full screen.
#include "shell/framebuffer.h"
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <png.h>
#include <string>
#include <thread>
#include <vector>

namespace {

E2eOptions rom_options() {
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};
    return options;
}

// The PNG's pixels as 0xRRGGBB; empty if it cannot be read.
std::vector<uint32_t> png_pixels(const std::string &path, uint32_t *width, uint32_t *height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return pixels;
}

bool wait_for_file(E2eSession &s, const std::string &name, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        if (!s.read(name).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The window's size as xwininfo reports it; false if it cannot be read.
bool window_size(E2eSession &s, int *width, int *height) {
    std::vector<uint8_t> out;
    if (s.run({"xwininfo", "-id", s.window()}, &out) != 0) return false;
    std::string text(out.begin(), out.end());
    size_t w = text.find("Width: "), h = text.find("Height: ");
    if (w == std::string::npos || h == std::string::npos) return false;
    *width = std::stoi(text.substr(w + 7));
    *height = std::stoi(text.substr(h + 8));
    return true;
}

bool wait_for_size(E2eSession &s, int width, int height, int timeout_ms = 10000) {
    int w = 0, h = 0;
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        if (window_size(s, &w, &h) && w == width && h == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "window " << w << "x" << h << ", wanted " << width << "x" << height;
    return false;
}

TEST(PicturesEndToEnd, F12SavesTheWindowsPictureUnderTheNextFreeNumber) {
    E2eOptions options = rom_options();
    options.files.push_back({"tarn-0001.png", {'k', 'e', 'e', 'p'}});
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    // The test ROM leaves the screen alone while no VZ key is held.
    E2eScreen window;
    ASSERT_TRUE(s.capture(&window));

    ASSERT_TRUE(s.key_press("F12", 400)); // held for many frames: still one picture
    ASSERT_TRUE(wait_for_file(s, "tarn-0002.png")) << s.log();
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> saved = png_pixels(s.directory() + "/tarn-0002.png", &width, &height);
    ASSERT_EQ(width, 320u);
    ASSERT_EQ(height, 240u);
    ASSERT_EQ(window.width, 320);
    ASSERT_EQ(window.height, 240);
    int different = 0;
    for (size_t i = 0; i < saved.size(); i++) different += saved[i] != window.rgb[i];
    EXPECT_EQ(different, 0);
    std::vector<uint8_t> kept = s.read("tarn-0001.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");

    ASSERT_TRUE(s.key_press("F12"));
    ASSERT_TRUE(wait_for_file(s, "tarn-0003.png")) << s.log();
    EXPECT_TRUE(s.read("tarn-0004.png").empty());
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
}

TEST(PicturesEndToEnd, ScaleTwoOpensA640By480Window) {
    E2eOptions options = rom_options();
    options.args = {"--scale", "2"};
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    EXPECT_TRUE(wait_for_size(s, 640, 480));
    // The picture fills it, doubled: the top bar of the title's "T" (row 28,
    // x 34-38) and the border.
    ASSERT_TRUE(s.wait_for([](const E2eScreen &p, const E2eText &) {
        return p.width == 640 && p.height == 480 && p.at(2 * 36, 2 * 28 + 1) == COLOUR_GREEN &&
               p.at(2 * 10, 2 * 10) == COLOUR_BLACK && p.at(2 * 200, 2 * 30) == COLOUR_DARK_GREEN;
    })) << s.log();
}

TEST(PicturesEndToEnd, F11TogglesFullScreen) {
    E2eOptions options = rom_options();
    options.window_manager = true; // full screen is the window manager's business
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    ASSERT_TRUE(wait_for_size(s, 320, 240));
    ASSERT_TRUE(s.key_press("F11"));
    // The Xvfb screen is 1600 x 1200, 4:3 like the picture: it fills it,
    // five times over.
    ASSERT_TRUE(wait_for_size(s, 1600, 1200));
    EXPECT_TRUE(s.wait_for([](const E2eScreen &p, const E2eText &) {
        return p.width == 1600 && p.at(5 * 36 + 2, 5 * 28 + 2) == COLOUR_GREEN &&
               p.at(5 * 10, 5 * 10) == COLOUR_BLACK && p.at(5 * 200, 5 * 30) == COLOUR_DARK_GREEN;
    })) << s.log();
    ASSERT_TRUE(s.key_press("F11"));
    EXPECT_TRUE(wait_for_size(s, 320, 240));
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
}

} // namespace
