// The menu of the real tarn binary, driven with real key presses under Xvfb.
#include "tests/e2e/e2e_session.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t GREEN = 0, DARK_GREEN = 9;

// The glyph a menu character draws with (upper case, "A"-"Z" at 1-26).
int menu_glyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c <= 0x40 ? c : c - 0x40;
}

// The text is drawn in the menu's 8 x 12 cells from (col, row), in fg on bg.
bool shows(const E2eScreen &screen, int col, int row, const std::string &text, uint8_t fg,
           uint8_t bg) {
    if (screen.width != 320 || screen.height != 240) return false;
    for (size_t i = 0; i < text.size(); i++) {
        const uint8_t *bits = &glyph_table_builtin.bytes[menu_glyph(text[i]) * GLYPH_ROWS];
        for (int r = 0; r < 12; r++)
            for (int p = 0; p < 8; p++) {
                const uint8_t expected = (bits[r] & (0x80 >> p)) ? fg : bg;
                if (screen.at((col + static_cast<int>(i)) * 8 + p, row * 12 + r) != expected)
                    return false;
            }
    }
    return true;
}

// A menu item is highlighted when its label shows dark green on green.
bool wait_highlighted(E2eSession &s, int row, const std::string &label) {
    return s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        return shows(screen, 13, row, label, DARK_GREEN, GREEN);
    });
}

// VZ screen codes: letters at 1-26, space and signs as themselves.
std::vector<uint8_t> vz_codes(const std::string &text) {
    std::vector<uint8_t> codes;
    for (char c : text) codes.push_back(static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 0x40 : c));
    return codes;
}

// A machine-code snapshot at 0x8000 that writes the text into video memory,
// text row 12, and then loops.
std::vector<uint8_t> text_snapshot(const std::string &text) {
    const uint16_t start = 0x8000;
    std::vector<uint8_t> file(24, 0);
    file[21] = 0xF1;
    file[22] = static_cast<uint8_t>(start);
    file[23] = static_cast<uint8_t>(start >> 8);
    const std::vector<uint8_t> code = {
        0xF3,             // 8000 di
        0x21, 0x80, 0x71, // 8001 ld hl, 0x7180
        0x11, 0x12, 0x80, // 8004 ld de, 0x8012
        0x1A,             // 8007 ld a, (de)
        0xB7,             // 8008 or a
        0x28, 0x05,       // 8009 jr z, 0x8010
        0x77,             // 800B ld (hl), a
        0x23,             // 800C inc hl
        0x13,             // 800D inc de
        0x18, 0xF7,       // 800E jr 0x8007
        0x18, 0xFE,       // 8010 jr 0x8010
    };
    file.insert(file.end(), code.begin(), code.end());
    for (uint8_t c : vz_codes(text)) file.push_back(c);
    file.push_back(0);
    return file;
}

// What the browser lists, for failure messages.
std::string listing(E2eSession &s) {
    std::vector<uint8_t> out;
    s.run({"ls", "-a", s.directory()}, &out);
    return std::string(out.begin(), out.end());
}

bool press_until(E2eSession &s, const std::string &key, int row, const std::string &label) {
    return s.key_press(key) && wait_highlighted(s, row, label);
}

TEST(MenuEndToEnd, ChoosesAModelSavesItAndLoadsASnapshot) {
    E2eSession s;
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)},
                     {"GAME.VZ", text_snapshot("SNAPSHOT LOADED")}};
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();

    // Tab, OPTIONS, MODEL, VZ300; then SAVE CONFIG.
    ASSERT_TRUE(press_until(s, "Tab", 3, "FILE")) << s.log();
    ASSERT_TRUE(press_until(s, "Down", 4, "OPTIONS"));
    ASSERT_TRUE(press_until(s, "Return", 3, "MODEL"));
    ASSERT_TRUE(press_until(s, "Return", 3, "VZ200 (3.5795 MHZ)"));
    ASSERT_TRUE(press_until(s, "Down", 4, "VZ300 (3.5469 MHZ)"));
    ASSERT_TRUE(press_until(s, "Return", 3, "FILE")); // back at the top, still open
    ASSERT_TRUE(press_until(s, "Down", 4, "OPTIONS"));
    ASSERT_TRUE(press_until(s, "Return", 3, "MODEL"));
    for (int i = 0; i < 12; i++) ASSERT_TRUE(s.key_press("Down"));
    ASSERT_TRUE(press_until(s, "Down", 16, "SAVE CONFIG"));
    ASSERT_TRUE(s.key_press("Return"));
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump();
    const std::vector<uint8_t> saved = s.read("tarn.cfg");
    ASSERT_EQ(saved.size(), 1068u);
    EXPECT_EQ(saved[0], 1);

    // Tab, FILE, LOAD VZ, and the snapshot from the working directory.
    ASSERT_TRUE(press_until(s, "Tab", 3, "FILE"));
    ASSERT_TRUE(press_until(s, "Return", 3, "LOAD VZ"));
    ASSERT_TRUE(s.key_press("Return"));
    // The harness may keep files of its own here, so look for the row.
    int game_row = -1;
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        if (!shows(screen, 16, 0, "LOAD VZ", DARK_GREEN, GREEN)) return false;
        for (int row = 3; row <= 18; row++)
            if (shows(screen, 0, row, "GAME.VZ", GREEN, DARK_GREEN)) game_row = row;
        return game_row > 3;
    })) << listing(s);
    for (int i = 3; i < game_row; i++) ASSERT_TRUE(s.key_press("Down"));
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        return shows(screen, 0, game_row, "GAME.VZ", DARK_GREEN, GREEN);
    }));
    ASSERT_TRUE(s.key_press("Return"));
    EXPECT_TRUE(s.wait_for_text(12, "SNAPSHOT LOADED")) << s.last_text().dump() << s.log();

    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
}

// The window's close button, or Ctrl-C, while the menu, the browser or an
// information screen is open ends the program as it does elsewhere.
TEST(MenuEndToEnd, ACloseInTheMenuBrowserOrAScreenEndsTheProgram) {
    struct Case {
        const char *name;
        std::vector<std::string> keys; // after Tab
        uint8_t corner;                // the top left pixel once it is open
        bool signal;
        int status;
    };
    const Case cases[] = {
        {"menu", {}, DARK_GREEN, false, 0},
        {"browser", {"Return", "Return"}, GREEN, false, 0},
        {"about", {"Down", "Down", "Down", "Return", "Return"}, GREEN, false, 0},
        {"menu, Ctrl-C", {}, DARK_GREEN, true, 128 + SIGINT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        E2eSession s;
        E2eOptions options;
        options.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};
        ASSERT_TRUE(s.start(options)) << s.log();
        ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
        ASSERT_TRUE(press_until(s, "Tab", 3, "FILE")) << s.log();
        for (const std::string &key : c.keys) ASSERT_TRUE(s.key_press(key));
        ASSERT_TRUE(s.wait_for([&](const E2eScreen &screen, const E2eText &) {
            return screen.width == 320 && screen.at(0, 0) == c.corner &&
                   (c.corner == DARK_GREEN || !shows(screen, 13, 3, "FILE", DARK_GREEN, GREEN));
        }));
        if (c.signal)
            ASSERT_TRUE(s.send_signal(SIGINT));
        else
            ASSERT_TRUE(s.close_window());
        EXPECT_EQ(s.wait_exit(10000), c.status) << s.log();
    }
}

} // namespace
