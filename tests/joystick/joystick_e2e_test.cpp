// The real binary under Xvfb: the cursor keys as joystick 1, from
// --joystick and from the menu, read by a Z80 program (joystick_reader.asm)
// that shows ports 0x2E 0x2D 0x2B 0x27 in hex on text row 1.
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

E2eOptions reader_options(const std::vector<std::string> &args) {
    E2eOptions o;
    o.files = {{"vzrom.v20", e2e_read_file(TARN_JOYSTICK_READER)}};
    o.args = args;
    return o;
}

// While `key` is held the reader shows `held`; after, `idle` again.
void expect_while_held(E2eSession &s, const std::string &key, const std::string &held,
                       const std::string &idle) {
    ASSERT_TRUE(s.key_down(key));
    EXPECT_TRUE(s.wait_for_text(1, held)) << key << "\n" << s.last_text().dump();
    ASSERT_TRUE(s.key_up(key));
    EXPECT_TRUE(s.wait_for_text(1, idle)) << key << "\n" << s.last_text().dump();
}

// Opens the menu and waits until it has covered the reader's row.
void menu_open(E2eSession &s) {
    ASSERT_TRUE(s.key_press("Tab"));
    ASSERT_TRUE(s.wait_for([](const E2eScreen &, const E2eText &t) {
        const std::string row = t.row(1);
        return row.compare(0, 11, "80 80 80 80") != 0 && row.compare(0, 11, "3F 3F 3F 3F") != 0;
    })) << s.last_text().dump();
}

void presses(E2eSession &s, const std::string &key, int count) {
    for (int i = 0; i < count; i++) ASSERT_TRUE(s.key_press(key));
}

TEST(JoystickEndToEnd, CursorKeysFromTheCommandLineAreJoystickOne) {
    E2eSession s;
    ASSERT_TRUE(s.start(reader_options({"--joystick", "keys"}))) << s.log();
    ASSERT_TRUE(s.wait_for_text(1, "3F 3F 3F 3F")) << s.last_text().dump() << s.log();
    const std::string idle = "3F 3F 3F 3F";
    expect_while_held(s, "Up", "3E 3F 3F 3F", idle);
    expect_while_held(s, "Down", "3D 3F 3F 3F", idle);
    expect_while_held(s, "Left", "3B 3F 3F 3F", idle);
    expect_while_held(s, "Right", "37 3F 3F 3F", idle);
    expect_while_held(s, "Control_R", "2F 3F 3F 3F", idle);
    expect_while_held(s, "Shift_R", "3F 2F 3F 3F", idle);
    // Up and left at once, as a diagonal.
    ASSERT_TRUE(s.key_down("Up"));
    ASSERT_TRUE(s.key_down("Left"));
    EXPECT_TRUE(s.wait_for_text(1, "3A 3F 3F 3F")) << s.last_text().dump();
    ASSERT_TRUE(s.key_up("Left"));
    ASSERT_TRUE(s.key_up("Up"));
    EXPECT_TRUE(s.wait_for_text(1, idle));
    // The left-hand keys stay the VZ's.
    ASSERT_TRUE(s.key_down("Control_L"));
    EXPECT_FALSE(s.wait_for_text(1, "2F 3F 3F 3F", 0, 1500)) << s.last_text().dump();
    ASSERT_TRUE(s.key_up("Control_L"));
    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(JoystickEndToEnd, TheMenuEntriesActAtOnceAndSaveConfigKeepsThem) {
    E2eSession s;
    ASSERT_TRUE(s.start(reader_options({}))) << s.log();
    // A fresh tarn.cfg: disabled, the ports answer 0x80 as before.
    ASSERT_TRUE(s.wait_for_text(1, "80 80 80 80")) << s.last_text().dump() << s.log();
    EXPECT_EQ(s.read("tarn.cfg").at(1067), 0);

    // OPTIONS (2nd), JOYSTICKS (6th), CURSOR KEYS (3rd); Escape.
    menu_open(s);
    presses(s, "Down", 1);
    presses(s, "Return", 1);
    presses(s, "Down", 5);
    presses(s, "Return", 1);
    presses(s, "Down", 2);
    presses(s, "Return", 1);
    presses(s, "Escape", 1);
    ASSERT_TRUE(s.wait_for_text(1, "3F 3F 3F 3F")) << s.last_text().dump();
    expect_while_held(s, "Up", "3E 3F 3F 3F", "3F 3F 3F 3F");

    // OPTIONS, JOYSTICKS, JOYSTICKS ENABLED; OPTIONS, SAVE CONFIG (14th).
    menu_open(s);
    presses(s, "Down", 1);
    presses(s, "Return", 1);
    presses(s, "Down", 5);
    presses(s, "Return", 2);
    presses(s, "Down", 1);
    presses(s, "Return", 1);
    presses(s, "Down", 13);
    presses(s, "Return", 1);
    ASSERT_TRUE(s.wait_for_text(1, "3F 3F 3F 3F")) << s.last_text().dump();
    const std::vector<uint8_t> saved = s.read("tarn.cfg");
    ASSERT_EQ(saved.size(), 1068u);
    EXPECT_EQ(saved[1067], 1);
    // Game controllers only now: the arrows are no stick.
    ASSERT_TRUE(s.key_down("Up"));
    EXPECT_FALSE(s.wait_for_text(1, "3E 3F 3F 3F", 0, 1500)) << s.last_text().dump();
    EXPECT_EQ(s.last_text().row(1).substr(0, 11), "3F 3F 3F 3F");
    ASSERT_TRUE(s.key_up("Up"));
    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
}

} // namespace
