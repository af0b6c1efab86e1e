// The menus as pictures, compared with references in golden/ that were
// checked by eye. Regenerate on purpose with TARN_REGENERATE_GOLDEN=1.
#include "framebuffer_image.h"
#include "ui/screens.h"
#include "ui_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

// Plays scripted keys into the menu, the file browser and the information screens, and compares
// the picture taken on the way with a reference image. The whole script, captures included, is
// queued before the screen function is called, because that call returns only when the screen is
// left. The captured pixels are then checked by one shared helper.
constexpr int RETURN = 40, ESCAPE = 41, DOWN = 81;

class GoldenTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        glyph_table = glyph_table_builtin; // the pictures show the real font
    }

    static void expect_golden(const char *name, const uint8_t *pixels) {
        const std::string path = std::string(TARN_SOURCE_DIR) + "/tests/ui/golden/" + name;
        long first = -1;
        // The offset counts pixels in rows of 320, so a first difference at 650 is reported as x
        // 10, y 2.
        const long differing = framebuffer_check_golden(path.c_str(), pixels, &first);
        EXPECT_EQ(differing, 0) << name << ": first difference at x " << first % 320 << ", y "
                                << first / 320;
    }
};

TEST_F(GoldenTest, TopLevelMenu) {
    script_capture();
    menu_run();
    expect_golden("menu_top.ppm", capture(0));
}

TEST_F(GoldenTest, FileSubmenuWithTheThirdItemHighlighted) {
    script_press(RETURN);
    script_press(DOWN, 2);
    script_capture();
    menu_run();
    expect_golden("menu_file.ppm", capture(0));
}

TEST_F(GoldenTest, BrowserListing) {
    // A config file in the working directory would otherwise show up in the pictured listing.
    unlink("tarn.cfg");
    write_file("b.vz", {1});
    write_file("A.VZ", {2});
    std::filesystem::create_directory("GAMES");
    script_press(DOWN);
    script_capture();
    script_press(ESCAPE);
    char dir[DIR_PATH_MAX + 1], name[DIR_NAME_MAX + 1];
    browser_choose_file(dir, name, "LOAD VZ");
    expect_golden("browser.ppm", capture(0));
}

TEST_F(GoldenTest, Screens) {
    const std::pair<const char *, void (*)()> screens[] = {
        {"screen_config.ppm", screen_display_config},
        {"screen_about.ppm", screen_about},
        {"screen_instructions.ppm", screen_instructions},
    };
    for (const auto &[name, screen] : screens) {
        // Restarts the script, so that capture(0) is this screen's picture and not the previous
        // one's.
        script_begin();
        script_capture();
        script_press(ESCAPE);
        screen();
        expect_golden(name, capture(0));
    }
}

} // namespace
