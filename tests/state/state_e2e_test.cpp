// States and rewind in the real window under Xvfb, with real key events and
// the free ROM: F5 saves, the screen is changed, F7 brings it back; F6 held
// goes back in time.
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string screen_text(const E2eText &t) {
    std::string s;
    for (int r = 0; r < 16; r++) s += t.row(r) + "\n";
    return s;
}

bool screen_has(E2eSession &s, const std::string &text, bool present = true) {
    return s.wait_for(
        [&](const E2eScreen &, const E2eText &t) {
            return (screen_text(t).find(text) != std::string::npos) == present;
        },
        60000);
}

bool type_line(E2eSession &s, const std::string &keys) {
    for (char c : keys)
        if (!s.key_press(c == ' ' ? "space" : std::string(1, char(std::tolower(c))), 80))
            return false;
    return s.key_press("Return", 80);
}

E2eOptions free_rom_options() {
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_ROM_IMAGE)}};
    options.args = {"--type", "PRINT 12345*3\n"};
    return options;
}

TEST(StateE2e, F5ThenAChangeThenF7BringsTheScreenBack) {
    E2eSession s;
    ASSERT_TRUE(s.start(free_rom_options())) << s.log();
    ASSERT_TRUE(screen_has(s, "37035")) << s.last_text().dump();

    ASSERT_TRUE(s.key_press("F5"));
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &, const E2eText &) {
        return !s.read("tarn-slot-1.state").empty();
    })) << s.log();

    ASSERT_TRUE(type_line(s, "CLS"));
    ASSERT_TRUE(screen_has(s, "37035", false)) << s.last_text().dump();

    ASSERT_TRUE(s.key_press("F7"));
    ASSERT_TRUE(screen_has(s, "37035")) << s.last_text().dump() << s.log();
    // The machine goes on from there: it still takes keys.
    ASSERT_TRUE(type_line(s, "PRINT 42"));
    ASSERT_TRUE(screen_has(s, "\n 42")) << s.last_text().dump();
    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(StateE2e, HoldingF6GoesBackToAnEarlierScreen) {
    E2eSession s;
    ASSERT_TRUE(s.start(free_rom_options())) << s.log();
    ASSERT_TRUE(screen_has(s, "37035")) << s.last_text().dump();
    // Seconds pass with the answer on the screen (each one a keyframe) ...
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(type_line(s, "CLS"));
    ASSERT_TRUE(screen_has(s, "37035", false)) << s.last_text().dump();
    // ... and rewind takes the machine back to one of them.
    ASSERT_TRUE(s.key_down("F6"));
    const bool back = screen_has(s, "37035");
    s.key_up("F6");
    ASSERT_TRUE(back) << s.last_text().dump() << s.log();
    // Released, the machine stays in that past and goes on from it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(screen_has(s, "37035")) << s.last_text().dump();
}

} // namespace
