/*
 * Runs the information screens and the menu against a scripted keyboard and checks the pictures
 * they draw, read back as text. A test queues steps and calls the screen, which polls them until
 * it returns; the test then decodes the Framebuffer copy made at a capture step. The counts of
 * unused and extra polls show where a wait ended. The queue, the captures and the settings are
 * globals, so a test that shows several screens calls script_begin before each one.
 */
#include "machine/memory.h"
#include "media/images.h"
#include "ui/screens.h"
#include "ui_fixture.h"

#include <cstring>

namespace {

// SDL scancodes, as script_press and the held lists take them.
constexpr int ESCAPE = 41, DOWN = 81, RETURN = 40;

// Trimmed rows keep their leading blanks, so an expected text needs them too.
std::string at(int col, const std::string &text) {
    return std::string(col, ' ') + text;
}

class ScreensTest : public UiTest {
  protected:
    // Shows the screen, captures it, then closes it with a press of Escape.
    const uint8_t *show(void (*screen)()) {
        // The capture comes first because the screen has drawn by its first poll, and the Escape
        // after it would close the screen. The three queued steps must be used up exactly: a step
        // left over means the screen closed early, an overrun that it waited for more. The
        // returned pixels belong to script_captures and are gone after the next script_begin.
        script_capture();
        script_press(ESCAPE);
        screen();
        EXPECT_EQ(script_remaining(), 0);
        EXPECT_EQ(script_overrun, 0);
        return capture(0);
    }

    static void expect_title(const uint8_t *shown, int col, const char *title) {
        EXPECT_EQ(screen_row_trimmed(shown, 0), at(col, title));
        EXPECT_EQ(screen_row_highlight(shown, 0), std::string(40, '#'));
    }
};

TEST_F(ScreensTest, DisplayConfigShowsTheDefaults) {
    const uint8_t *shown = show(screen_display_config);
    expect_title(shown, 16, "CONFIG");
    const char *lines[][2] = {
        {"MODEL        :", "VZ200"},      {"MEMORY       :", "34K"},      {"6847 EFFECTS :", "OFF"},
        {"FRAME RATE   :", "NORMAL"},     {"CASSETTE AUDIO :", "ON"},     {"DISK AUDIO :", "ON"},
        {"EXTENDED GFX :", "AUSTRALIAN"}, {"JOYSTICKS    :", "DISABLED"},
    };
    for (int i = 0; i < 8; i++) {
        const std::string label = at(5, lines[i][0]);
        // Values start at column 25 whatever the label's length: "MODEL        :" ends at column
        // 19 and gets 6 blanks, "CASSETTE AUDIO :" ends at 21 and gets 4.
        EXPECT_EQ(screen_row_trimmed(shown, 3 + i),
                  label + std::string(25 - label.size(), ' ') + lines[i][1]);
        EXPECT_EQ(screen_row_highlight(shown, 3 + i), std::string(40, '.'));
    }
    for (int row : {1, 2, 11, 19}) EXPECT_EQ(screen_row_trimmed(shown, row), "") << row;
    // No reset has loaded a ROM here.
    EXPECT_EQ(screen_row_trimmed(shown, 12),
              at(5, "SYSTEM ROM   :") + std::string(6, ' ') + "NONE");
    EXPECT_EQ(screen_row_trimmed(shown, 13),
              at(5, "DOS ROM      :") + std::string(6, ' ') + "NONE");
}

TEST_F(ScreensTest, DisplayConfigNamesTheRomsInUse) {
    struct Case {
        RomInUse system_rom, dos_rom;
        int32_t dos_enabled;
        const char *system_shown, *dos_shown;
    };
    // The same flags read differently in the two rows: 1, 0 shows as YOUR OWN for the system ROM
    // but as LOADED for the DOS ROM. The last case has no DOS ROM and the setting off, and OFF
    // wins over NONE.
    const Case cases[] = {
        {{"", 1, 1}, {"", 1, 1}, 1, "FREE", "FREE"},
        {{"", 1, 0}, {"", 0, 0}, 1, "YOUR OWN", "NONE"},
        {{"", 1, 0}, {"", 1, 0}, 1, "YOUR OWN", "LOADED"},
        {{"", 1, 1}, {"", 0, 0}, 0, "FREE", "OFF"},
    };
    for (const Case &c : cases) {
        system_rom_in_use = c.system_rom;
        dos_rom_in_use = c.dos_rom;
        config.dos_rom_enabled = c.dos_enabled;
        // Without a fresh script, capture(0) would still be the first case's picture.
        script_begin();
        const uint8_t *shown = show(screen_display_config);
        const std::string system_row = screen_row_trimmed(shown, 12);
        const std::string dos_row = screen_row_trimmed(shown, 13);
        // A row with no value trims to fewer than 25 characters, and substr(25) would then throw.
        ASSERT_GE(system_row.size(), 25u);
        ASSERT_GE(dos_row.size(), 25u);
        EXPECT_EQ(system_row.substr(25), c.system_shown);
        EXPECT_EQ(dos_row.substr(25), c.dos_shown);
    }
    // SetUp leaves these two globals alone, and the defaults test expects NONE in both rows.
    system_rom_in_use = RomInUse{};
    dos_rom_in_use = RomInUse{};
}

TEST_F(ScreensTest, DisplayConfigValues) {
    struct Case {
        const char *setting;
        void (*apply)();
        int row;
        const char *shown; // "" when the value has no word
    };
    // Values outside the known range are set directly, past the keywords. Model 7 or effects 2
    // leaves the field blank, but frame rate 7 still reads NORMAL and joystick bytes 3 and 0xFF
    // read DISABLED.
    const Case cases[] = {
        {"GERMAN", [] { config_apply_keyword("GERMAN"); }, 9, "GERMAN"},
        {"NONE", [] { config_apply_keyword("NONE"); }, 9, "NONE"},
        {"8K", [] { config_apply_keyword("8K"); }, 4, "8K"},
        {"18K", [] { config_apply_keyword("18K"); }, 4, "18K"},
        {"24K", [] { config_apply_keyword("24K"); }, 4, "24K"},
        {"VZ300", [] { config_apply_keyword("VZ300"); }, 3, "VZ300"},
        {"EFFECTS_ON", [] { config_apply_keyword("EFFECTS_ON"); }, 5, "ON"},
        {"MAXIMUM", [] { config_apply_keyword("MAXIMUM"); }, 6, "MAXIMUM"},
        {"CASSETTE_AUDIO_OFF", [] { config_apply_keyword("CASSETTE_AUDIO_OFF"); }, 7, "OFF"},
        {"DISK_AUDIO_OFF", [] { config_apply_keyword("DISK_AUDIO_OFF"); }, 8, "OFF"},
        {"memory top 0x1234", [] { memory_setting_set(&MachineConfig::memory_top, 0x1234); }, 4,
         ""},
        {"model 7", [] { config.model = 7; }, 3, ""},
        {"model -1", [] { config.model = -1; }, 3, ""},
        {"effects 2", [] { config.effects = 2; }, 5, ""},
        {"extended graphics 3", [] { memory_setting_set(&MachineConfig::extended_gfx, 3); }, 9, ""},
        {"frame rate 7", [] { config.frame_rate_normal = 7; }, 6, "NORMAL"},
        {"JOYSTICKS_ENABLED", [] { config_apply_keyword("JOYSTICKS_ENABLED"); }, 10, "ENABLED"},
        {"CURSOR_KEYS", [] { config_apply_keyword("CURSOR_KEYS"); }, 10, "CURSOR KEYS"},
        {"joystick byte 3", [] { config.joystick_mode = 3; }, 10, "DISABLED"},
        {"joystick byte 0xFF", [] { config.joystick_mode = 0xFF; }, 10, "DISABLED"},
    };
    for (const Case &c : cases) {
        // Reload the settings so that a case does not inherit the value set by the one before.
        config_load();
        c.apply();
        // Showing the screen must not alter a setting, even one it has no word for; the copy is
        // compared byte by byte below.
        const MachineConfig before = config;
        script_begin();
        const uint8_t *shown = show(screen_display_config);
        const std::string row = screen_row(shown, c.row);
        // The untrimmed row has 40 cells, so columns 25 to 39 are there even when blank. The
        // expected word is padded to the same 15, which also catches leftovers behind it: "8K"
        // must be followed by 13 blanks.
        EXPECT_EQ(row.substr(25, 15), (c.shown + std::string(15, ' ')).substr(0, 15)) << c.setting;
        EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0) << c.setting;
    }
}

TEST_F(ScreensTest, AboutNamesTheProject) {
    const uint8_t *shown = show(screen_about);
    expect_title(shown, 16, "ABOUT");
    EXPECT_EQ(screen_row_trimmed(shown, 1), at(10, "    *** TARN ***"));
    EXPECT_EQ(screen_row_trimmed(shown, 3), at(10, "VZ200/VZ300 EMULATOR"));
    EXPECT_EQ(screen_row_trimmed(shown, 6), at(10, "     CREDITS"));
    for (int row = 8; row <= 11; row++) {
        const std::string line = screen_row_trimmed(shown, row);
        // The third character is compared with itself, so this checks only the indent of two
        // blanks.
        EXPECT_EQ(line.substr(0, 3), "  " + line.substr(2, 1)) << row;
        EXPECT_NE(line.find("TARN"), std::string::npos) << row;
    }
    EXPECT_EQ(screen_row_trimmed(shown, 13), at(2, "SPECIAL THANKS TO -"));
    EXPECT_NE(screen_row_trimmed(shown, 14), "");
    EXPECT_NE(screen_row_trimmed(shown, 15), "");
    EXPECT_EQ(screen_row_trimmed(shown, 17), at(2, "FOR THEIR CONTRIBUTIONS"));
    EXPECT_EQ(screen_row_trimmed(shown, 18), at(2, "SPANNING 4 DECADES"));
    // The reader gives '?' for a cell it cannot decode, so this also catches damaged cells on rows
    // that have no exact text above.
    for (int row = 1; row < 20; row++)
        EXPECT_EQ(screen_row(shown, row).find('?'), std::string::npos) << row;
}

TEST_F(ScreensTest, InstructionsShowTheOptionsAndKeys) {
    const uint8_t *shown = show(screen_instructions);
    expect_title(shown, 13, "INSTRUCTIONS");
    const std::pair<int, const char *> lines[] = {
        {3, "USAGE: TARN -F SNAPSHOT.VZ"},  {4, "            -D DISK.DSK"},
        {5, "            -C CASSETTE.WAV"}, {7, "<TAB>     MENU"},
        {8, "<F1>      PLAY CASSETTE"},     {9, "<F2>      RECORD CASSETTE"},
        {10, "<F3>      STOP CASSETTE"},    {12, "<F5>      SAVE STATE"},
        {13, "<F6>      REWIND (HOLD)"},    {14, "<F7>      LOAD STATE"},
    };
    for (const auto &[row, text] : lines) EXPECT_EQ(screen_row_trimmed(shown, row), at(5, text));
    for (int row : {1, 2, 6, 11, 15, 19}) EXPECT_EQ(screen_row_trimmed(shown, row), "") << row;
}

// The first six steps hold other keys or none, and the releases among them come before Escape, so
// they must not count. Escape then stays held for three polls, one with an unrelated event, and
// the KEYUP after them ends the wait. That is 10 of 11 steps, which leaves the idle one.
TEST_F(ScreensTest, OnlyEscapeHeldAndAReleaseEndTheWait) {
    script_press(DOWN);
    script_press(RETURN);
    script_event(UI_EVENT_QUIT); // dropped
    script_event(UI_EVENT_KEYUP);
    script.push_back({{ESCAPE}, UI_EVENT_NONE, false});
    script.push_back({{ESCAPE}, UI_EVENT_OTHER, false});
    script.push_back({{ESCAPE}, UI_EVENT_NONE, false});
    script.push_back({{}, UI_EVENT_KEYUP, false});
    script_idle(); // must not be reached
    screen_wait_escape();
    EXPECT_EQ(script_remaining(), 1);
    EXPECT_EQ(script_overrun, 0);
}

TEST_F(ScreensTest, AReleaseTakenWithTheEscapeDoesNotEndTheWait) {
    script.push_back({{ESCAPE}, UI_EVENT_KEYUP, false}); // ends only the wait for Escape
    script.push_back({{ESCAPE}, UI_EVENT_NONE, false});
    script.push_back({{}, UI_EVENT_KEYUP, false});
    script_idle();
    screen_wait_escape();
    // Had the first KEYUP counted as the release, the wait would have ended after one poll with 3
    // steps left.
    EXPECT_EQ(script_remaining(), 1);
}

TEST_F(ScreensTest, AfterAScreenTheMenuIsOpenAtTheTopLevel) {
    const std::vector<std::vector<std::string>> walks = {
        {"HELP", "ABOUT"}, {"HELP", "INSTRUCTIONS"}, {"OPTIONS", "DISPLAY CONFIG"}};
    for (const auto &walk : walks) {
        script_begin();
        menu_active = 1;
        // The walk ends with Return on the screen's own entry, so the next poll is made by the
        // screen and not by the menu.
        script_walk(walk);
        script_capture(); // the screen, waiting
        script_press(ESCAPE);
        script_capture(); // the menu again
        menu_run();
        EXPECT_EQ(screen_row_highlight(capture(0), 0), std::string(40, '#')) << walk.back();
        // The screen's title bar must be gone and the first entry highlighted again, not the entry
        // that opened the screen.
        EXPECT_EQ(screen_row_trimmed(capture(1), 0), "") << walk.back();
        EXPECT_EQ(screen_row_trimmed(capture(1), 3), at(13, "FILE")) << walk.back();
        EXPECT_EQ(highlighted_rows(capture(1)), std::vector<int>{3}) << walk.back();
        EXPECT_EQ(script_overrun, 1) << walk.back(); // closed only by the Escape after the script
    }
}

} // namespace
