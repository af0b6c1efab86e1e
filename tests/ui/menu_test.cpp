/*
 * Runs the real menu loop on scripted input and checks the rows drawn, the highlight and the
 * global state left behind. A test queues key presses, walks along labels and captures, calls
 * menu_run(), and then reads the captures by their order in the script. When the script runs out
 * an Escape follows and is counted in script_overrun, so 0 there means that the menu ended by
 * itself. A test that runs the menu again restarts the script first, and sets menu_active back to
 * 1 where the previous run may have closed it. The last test checks the menu table without running
 * the menu.
 */
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/scanline_clock.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "shell/quit.h"
#include "shell/sound_ring.h"
#include "state/state_session.h"
#include "ui/menu_text.h"
#include "ui_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr int RETURN = 40, ESCAPE = 41, DOWN = 81, UP = 82;

// screen_row_trimmed() keeps the blanks on the left, so an expected row needs them too. This way a
// comparison checks the column as well as the text.
std::string padded(int col, const std::string &text) {
    return std::string(col, ' ') + text;
}

using MenuTest = UiTest;

TEST_F(MenuTest, ReturnAtTheTopOpensFileWithItsSevenItems) {
    script_press(RETURN);
    script_capture();
    // Five steps down from row 3 reach row 8, LOAD CARTRIDGE. Its 14 characters from column 13 end
    // at column 26, so the bar from column 10 is 17 cells long instead of 12.
    script_press(DOWN, 5);
    script_capture();
    menu_run();
    const uint8_t *shown = capture(0);
    const char *items[] = {"LOAD VZ",  "DISK",           "CASSETTE", "PRINTER",
                           "LOAD ROM", "LOAD CARTRIDGE", "LOAD FONT"};
    for (int i = 0; i < 7; i++) EXPECT_EQ(screen_row_trimmed(shown, i + 3), padded(13, items[i]));
    // The seven items fill rows 3 to 9, so row 10 is the first that must be blank again.
    for (int row : {0, 1, 2, 10, 11, 19}) EXPECT_EQ(screen_row_trimmed(shown, row), "") << row;
    // The highlight: 12 cells from column 10, then the label from column 13.
    EXPECT_EQ(screen_row_highlight(shown, 3),
              std::string(10, '.') + std::string(12, '#') + std::string(18, '.'));
    EXPECT_EQ(screen_row_highlight(shown, 4), std::string(40, '.'));
    EXPECT_EQ(highlighted_rows(shown), std::vector<int>{3});
    // A label longer than the 12 cells carries the highlight to its end.
    EXPECT_EQ(screen_row_highlight(capture(1), 8),
              std::string(10, '.') + std::string(17, '#') + std::string(13, '.'));
    EXPECT_EQ(highlighted_rows(capture(1)), std::vector<int>{8});
}

TEST_F(MenuTest, DownStopsAtTheLastItemAndUpAtTheFirst) {
    script_walk({"OPTIONS"});
    // More presses than there are items, so a highlight that wrapped round or ran past the end
    // would not stop on the last row.
    script_press(DOWN, 20);
    script_capture();
    script_press(UP, 20);
    script_capture();
    menu_run();
    // OPTIONS has 14 items, the first on row 3, which puts the last on row 16. The blank row 17
    // shows that nothing follows SAVE CONFIG.
    EXPECT_EQ(highlighted_rows(capture(0)), std::vector<int>{3 + 13});
    EXPECT_EQ(screen_row_trimmed(capture(0), 16), padded(13, "SAVE CONFIG"));
    EXPECT_EQ(screen_row_trimmed(capture(0), 17), "");
    EXPECT_EQ(highlighted_rows(capture(1)), std::vector<int>{3});
    EXPECT_EQ(screen_row_trimmed(capture(1), 3), padded(13, "MODEL"));
}

// The steps are given raw, one per pass of the menu loop, because script_press() adds a release
// after its key and could not express a key that stays down.
struct HeldKeyCase {
    const char *name;
    std::vector<ScriptStep> steps;
    int expected_row;
};

TEST_F(MenuTest, AHeldKeyActsOncePerPress) {
    // The highlight starts on row 3. In the third case the first press moves it to 4 and the
    // second, after a release, to 5; up then acts although down is still held, which gives 4. In
    // the last case the Escape is down from the first pass and stays ignored, while the new down
    // beside it still moves the highlight to 4.
    const std::vector<HeldKeyCase> cases = {
        {"down held for five passes",
         {{{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false}},
         4},
        {"down, release, down",
         {{{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{}, UI_EVENT_KEYUP, false},
          {{DOWN}, UI_EVENT_NONE, false}},
         5},
        {"down held, up acts, down acts again",
         {{{DOWN}, UI_EVENT_NONE, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{}, UI_EVENT_KEYUP, false},
          {{DOWN}, UI_EVENT_NONE, false},
          {{DOWN, UP}, UI_EVENT_NONE, false},
          {{}, UI_EVENT_KEYUP, false}},
         4},
        {"an escape held from before does not close",
         {{{ESCAPE}, UI_EVENT_NONE, false},
          {{ESCAPE}, UI_EVENT_NONE, false},
          {{ESCAPE, DOWN}, UI_EVENT_NONE, false}},
         4},
    };
    for (const HeldKeyCase &c : cases) {
        script_begin();
        menu_active = 1;
        menu_key_state = 0; // whatever acted last time must not matter
        // This replaces all the steps, so the capture has to be queued after it.
        script = c.steps;
        script_capture();
        menu_run();
        EXPECT_EQ(highlighted_rows(capture(0)), std::vector<int>{c.expected_row}) << c.name;
    }
}

TEST_F(MenuTest, LabelsWithoutAnEntryOnlyMoveTheHighlightToTheTop) {
    struct Case {
        std::vector<std::string> walk;
        const char *first_item;
    };
    const Case cases[] = {{{"OPTIONS", "CARTRIDGE"}, "MODEL"},
                          {{"FILE", "CASSETTE", "STOP"}, "LOAD"}};
    for (const Case &c : cases) {
        script_begin();
        menu_active = 1;
        // Taken anew for each case, so that a changed setting is blamed on the label that changed
        // it.
        const MachineConfig before = config;
        script_walk(c.walk);
        script_capture();
        menu_run();
        EXPECT_EQ(highlighted_rows(capture(0)), std::vector<int>{3}) << c.walk.back();
        // The first item tells the lists apart: the menu must still show the submenu, not have
        // gone back to the top, where row 3 reads FILE.
        EXPECT_EQ(screen_row_trimmed(capture(0), 3), padded(13, c.first_item));
        EXPECT_EQ(memcmp(&before, &config, sizeof config), 0);
    }
}

TEST_F(MenuTest, OptionLeavesApplyTheirKeywordAndShowTheTopLevelAgain) {
    struct Case {
        std::vector<std::string> walk;
        int32_t MachineConfig::*field;
        int32_t expected;
    };
    // The memory sizes are stored as the highest address: 8K ends at 0x8FFF, and 24K lies 16K
    // (0x4000) above that, at 0xCFFF.
    const Case cases[] = {
        {{"OPTIONS", "MODEL", "VZ300 (3.5469 MHZ)"}, &MachineConfig::model, 1},
        {{"OPTIONS", "MODEL", "NTSC"}, &MachineConfig::tv_standard, 1},
        {{"OPTIONS", "MEMORY", "8K"}, &MachineConfig::memory_top, 0x8FFF},
        {{"OPTIONS", "MEMORY", "24K"}, &MachineConfig::memory_top, 0xCFFF},
        {{"OPTIONS", "6847 EFFECTS", "EFFECTS ON"}, &MachineConfig::effects, 1},
        {{"OPTIONS", "EXTENDED GFX", "GERMAN"}, &MachineConfig::extended_gfx, 2},
        {{"OPTIONS", "EXTENDED GFX", "NONE"}, &MachineConfig::extended_gfx, 0},
        {{"OPTIONS", "WRITE TO ROM", "WRITE TO ROM ENABLED"}, &MachineConfig::write_to_rom, 1},
        {{"OPTIONS", "WRITE TO CARTRIDGE", "WRITE TO CARTRIDGE ENABLED"},
         &MachineConfig::write_to_cartridge,
         1},
    };
    for (const Case &c : cases) {
        // Reloads the settings so that a value chosen in an earlier case cannot satisfy a later
        // one.
        config_load();
        script_begin();
        menu_active = 1;
        script_walk(c.walk);
        script_capture();
        menu_run();
        EXPECT_EQ(config.*c.field, c.expected) << c.walk.back();
        EXPECT_EQ(screen_row_trimmed(capture(0), 3), padded(13, "FILE")) << c.walk.back();
        EXPECT_EQ(highlighted_rows(capture(0)), std::vector<int>{3}) << c.walk.back();
        // Left only by the Escape that follows the script.
        EXPECT_EQ(script_overrun, 1) << c.walk.back();
    }
}

TEST_F(MenuTest, ByteOptionsAndTheSpeakerSwitch) {
    struct Case {
        std::vector<std::string> walk;
        // These settings are single bytes, so they need another member pointer type than the
        // 32-bit ones in the test above and cannot share its table.
        uint8_t MachineConfig::*field;
        uint8_t expected;
    };
    const Case cases[] = {
        {{"OPTIONS", "FRAMERATE", "MAXIMUM"}, &MachineConfig::frame_rate_normal, 0},
        {{"OPTIONS", "CASSETTE AUDIO", "CASSETTE AUDIO OFF"}, &MachineConfig::cassette_audio, 0},
        {{"OPTIONS", "DISK AUDIO", "DISK AUDIO OFF"}, &MachineConfig::disk_audio, 0},
        {{"OPTIONS", "JOYSTICKS", "CURSOR KEYS"}, &MachineConfig::joystick_mode, 2},
        {{"OPTIONS", "JOYSTICKS", "JOYSTICKS ENABLED"}, &MachineConfig::joystick_mode, 1},
    };
    for (const Case &c : cases) {
        config_load();
        script_begin();
        menu_active = 1;
        script_walk(c.walk);
        menu_run();
        EXPECT_EQ(config.*c.field, c.expected) << c.walk.back();
    }
    // Each joystick entry after another one.
    script_begin();
    menu_active = 1;
    script_walk({"OPTIONS", "JOYSTICKS", "JOYSTICKS DISABLED"});
    menu_run();
    // The settings were not reloaded after the loop, whose last case left 1 here, so the 0 has to
    // come from this choice.
    EXPECT_EQ(config.joystick_mode, 0);
    script_begin();
    menu_active = 1;
    script_walk({"OPTIONS", "SPEAKER", "SOUND OFF"});
    menu_run();
    // The flag means muted, so SOUND OFF sets it to 1. It is a variable of its own, not a field of
    // the config record.
    EXPECT_EQ(sound_muted.load(), 1);
    script_begin();
    menu_active = 1;
    script_walk({"OPTIONS", "SPEAKER", "SOUND ON"});
    menu_run();
    EXPECT_EQ(sound_muted.load(), 0);
}

TEST_F(MenuTest, FourMegabytesLeavesTheRecordUnchanged) {
    const MachineConfig before = config;
    script_walk({"OPTIONS", "MEMORY", "4MB"});
    menu_run();
    // Compares the whole record, so a change to any field fails, not only one to the memory size.
    EXPECT_EQ(memcmp(&before, &config, sizeof config), 0);
}

TEST_F(MenuTest, WriteToCartridgeDisabledUndoesEnabled) {
    script_walk({"OPTIONS", "WRITE TO CARTRIDGE", "WRITE TO CARTRIDGE ENABLED"});
    // Both walks fit in one run because choosing an option shows the top level again, and that is
    // where a walk starts. Enabling first makes sure that the 0 is not just the value from the
    // start.
    script_walk({"OPTIONS", "WRITE TO CARTRIDGE", "WRITE TO CARTRIDGE DISABLED"});
    menu_run();
    EXPECT_EQ(config.write_to_cartridge, 0);
}

TEST_F(MenuTest, EscapeClosesFromAnyDepthInTheSamePass) {
    const std::vector<std::vector<std::string>> walks = {
        {}, {"FILE"}, {"OPTIONS", "MODEL"}, {"FILE", "DISK"}, {"HELP"}};
    for (const auto &walk : walks) {
        script_begin();
        menu_active = 1;
        script_idle(); // an Escape acts only after it was seen released
        script_walk(walk);
        script_press(ESCAPE);
        // A colour other than the menu's dark green, 9, so that cleared pixels can be told from
        // untouched ones.
        std::memset(framebuffer.pixels, 3, sizeof framebuffer.pixels);
        menu_run();
        EXPECT_EQ(menu_active, 0);
        EXPECT_EQ(script_overrun, 0);
        // script_press() queues the press and then the release. The menu must return in the pass
        // that sees the press, which leaves one step unplayed.
        EXPECT_EQ(script_remaining(), 1) << "only the release is left";
        for (int row = 0; row < 20; row++)
            EXPECT_EQ(screen_row_trimmed(framebuffer.pixels, row), "");
        // Cleared to dark green; the rows below the picture are left alone.
        EXPECT_EQ(framebuffer.pixels[0], 9);
        EXPECT_EQ(framebuffer.pixels[320 * 240 - 1], 9);
        // The picture is 320 x 240, so index 76799 is its last pixel and 76800 the first one below
        // it.
        EXPECT_EQ(framebuffer.pixels[320 * 240], 3);
    }
}

// UNMOUNT empties the drive (the track under the head too) and EJECT takes
// the tape out; each closes the menu.
TEST_F(MenuTest, UnmountAndEjectEmptyTheirDevice) {
    {
        FILE *image = std::fopen("disk.dsk", "wb");
        ASSERT_NE(image, nullptr);
        const std::vector<uint8_t> bytes(DISK_TRACK_BYTES * 2, 0xA5);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), image), bytes.size());
        // Closing flushes the buffered bytes, which must be in the file before it is mounted.
        std::fclose(image);
    }
    ASSERT_EQ(disk_mount(0, "disk.dsk"), 0);
    disk_port_out(0x10 | 0x40); // drive 0 selected, write gate closed: track 0 loaded
    // Makes sure that the track really was loaded; otherwise the zero checked after UNMOUNT would
    // prove nothing.
    ASSERT_EQ(disk_controller.track_buffer[0], 0xA5);
    cassette_set_file("tape");
    script_begin();
    menu_active = 1;
    script_walk({"FILE", "DISK", "UNMOUNT"});
    menu_run();
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(disk_controller.image[0], nullptr);
    EXPECT_EQ(disk_controller.track_buffer[0], 0x00);
    // UNMOUNT must leave the tape alone. The name has gained its extension in cassette_set_file().
    EXPECT_STREQ(cassette_file_name, "tape.wav");

    script_begin();
    menu_active = 1;
    script_walk({"FILE", "CASSETTE", "EJECT"});
    menu_run();
    EXPECT_EQ(menu_active, 0);
    EXPECT_STREQ(cassette_file_name, "");
    EXPECT_EQ(cassette_play(), -1); // no tape to play
    // Clears the select bit set above, so that drive 0 does not stay selected after the test.
    disk_port_out(0x00);
}

TEST_F(MenuTest, ClosingLeavesEndTheMenu) {
    struct Case {
        std::vector<std::string> walk;
        uint8_t running_after;
    };
    const Case cases[] = {
        {{"QUIT"}, 0},
        {{"UTILS", "LOAD BITMAP"}, 1},
        {{"UTILS", "STATES", "SLOT 4"}, 1},
        {{"UTILS", "STATES", "REWIND 10 SECONDS"}, 1},
        {{"RESET"}, 1},
    };
    for (const Case &c : cases) {
        script_begin();
        menu_active = 1;
        // Needed in each pass: QUIT comes first and leaves 0 here, which would make the next cases
        // fail.
        emulator_running = 1;
        script_walk(c.walk);
        menu_run();
        EXPECT_EQ(menu_active, 0) << c.walk.back();
        EXPECT_EQ(emulator_running, c.running_after) << c.walk.back();
        // Without this, a leaf that failed to close the menu would go unnoticed, because the
        // Escape after the script would close it instead.
        EXPECT_EQ(script_overrun, 0) << c.walk.back();
    }
}

TEST_F(MenuTest, AStateSlotChosenIsTheCurrentOne) {
    // Two different slots, so that a value already in state_slot cannot pass for both.
    for (int slot : {7, 2}) {
        script_begin();
        menu_active = 1;
        script_walk({"UTILS", "STATES", "SLOT " + std::to_string(slot)});
        menu_run();
        EXPECT_EQ(state_slot, slot);
        EXPECT_EQ(menu_active, 0);
    }
}

TEST_F(MenuTest, ResetRunsTheMachineReset) {
    // The reset is the one thing that sets these two again.
    emulator_running = 0;
    redraw_countdown = 0;
    script_walk({"RESET"});
    menu_run();
    EXPECT_EQ(emulator_running, 1);
    EXPECT_EQ(redraw_countdown, 2);
    EXPECT_EQ(menu_active, 0);
}

TEST_F(MenuTest, SaveConfigWritesTheFileAndCloses) {
    // Choosing a model keeps the menu open, so the second walk goes on in the same run; SAVE
    // CONFIG then closes it.
    script_walk({"OPTIONS", "MODEL", "VZ300 (3.5469 MHZ)"});
    script_walk({"OPTIONS", "SAVE CONFIG"});
    menu_run();
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(script_overrun, 0);
    FILE *file = fopen("tarn.cfg", "rb");
    ASSERT_NE(file, nullptr);
    // VZ300 is model 1, and the file's first byte has to show that choice.
    EXPECT_EQ(fgetc(file), 1);
    fclose(file);
}

TEST_F(MenuTest, AQuitRequestReturnsAtOnceAndTheNextCallStartsAfresh) {
    script_walk({"OPTIONS"});
    script_press(DOWN, 3);
    script_event(UI_EVENT_QUIT);
    script_idle();
    menu_run();
    // Unlike a close, a quit request leaves the menu marked as open, which is why the second run
    // below does not set menu_active.
    EXPECT_EQ(menu_active, 1);
    EXPECT_EQ(script_remaining(), 1);
    script_begin();
    script_capture();
    menu_run();
    // The first run was left inside OPTIONS with the highlight moved down. Neither the list nor
    // the row may carry over to the next call.
    EXPECT_EQ(screen_row_trimmed(capture(0), 3), padded(13, "FILE"));
    EXPECT_EQ(highlighted_rows(capture(0)), std::vector<int>{3});
}

// A close (the window closed, or a signal) in the menu, a submenu, the
// browser or an information screen leaves them all and ends the program.
TEST_F(MenuTest, ACloseAnywhereLeavesTheMenuAndEndsTheProgram) {
    struct Case {
        std::vector<std::string> walk;
        bool signal;
    };
    const Case cases[] = {
        {{}, false},
        {{"OPTIONS"}, false},
        {{"FILE", "LOAD VZ"}, false},
        {{"HELP", "ABOUT"}, false},
        {{"OPTIONS", "DISPLAY CONFIG"}, false},
        {{"OPTIONS"}, true},
    };
    for (const Case &c : cases) {
        const std::string name = c.walk.empty() ? "top" : c.walk.back();
        SCOPED_TRACE(name + (c.signal ? ", signal" : ""));
        script_begin();
        menu_active = 1;
        emulator_running = 1;
        script_walk(c.walk);
        if (!c.signal) script_event(UI_EVENT_CLOSE);
        script_idle(); // must not be reached
        // Set before the call, so the menu has to leave before it plays a single step, and the
        // whole script remains. With the close event the walk and the event are used up and only
        // the idle step is left.
        if (c.signal) quit_signal = SIGINT;
        menu_run();
        // Reset at once, or the next menu_run() would end immediately as well.
        quit_signal = 0;
        EXPECT_EQ(menu_active, 0);
        EXPECT_EQ(emulator_running, 0);
        EXPECT_EQ(script_remaining(), c.signal ? static_cast<int>(script.size()) : 1);
        EXPECT_EQ(script_overrun, 0);
    }
}

TEST_F(MenuTest, ClosedMenuReturnsAfterClearing) {
    menu_active = 0;
    std::memset(framebuffer.pixels, 3, sizeof framebuffer.pixels);
    menu_run();
    // The script is empty, so 0 here and no overrun together mean that a closed menu returns
    // without asking for input.
    EXPECT_EQ(script_remaining(), 0);
    EXPECT_EQ(script_overrun, 0);
    EXPECT_EQ(framebuffer.pixels[100 * 320 + 7], 9);
}

TEST_F(MenuTest, EmulatedPictureIsDrawnAgainAfterTheMenu) {
    video_timing = VideoTiming{13, 25, 25, 192, 26, 255, 306, 312}; // VZ200 PAL
    output_latch = 0;
    memory_setting_set(&MachineConfig::extended_gfx, 0);
    main_memory.bytes[0x7000] = 0x01; // "A" in the top left cell
    // Draws one whole frame. The loop counts with the global scanline itself, since
    // video_render_line() takes no argument, and sets it back to 0 so that the next frame starts
    // at the top.
    const auto render_frame = [] {
        for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) video_render_line();
        scanline = 0;
    };
    render_frame();
    const std::vector<uint8_t> picture(framebuffer.pixels,
                                       framebuffer.pixels + sizeof framebuffer.pixels);
    menu_active = 0;
    menu_run(); // clears the screen, as every menu pass does
    // Confirms that the menu really painted over the picture. If it had not, the comparison below
    // would pass even with a renderer that skips what has not changed.
    ASSERT_EQ(framebuffer.pixels[28 * FRAMEBUFFER_WIDTH + 36], MENU_DARK_GREEN);
    render_frame();
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), framebuffer.pixels));
}

TEST(MenuTableTest, EveryListedItemHasOneKindOfEntry) {
    int entries = 0;
    std::set<std::string> labels;
    for (const MenuNode *node = menu_table; node->label; node++) {
        entries++;
        // menu_find() is given only the label, so two entries with the same label could not be
        // told apart, even in different submenus.
        EXPECT_TRUE(labels.insert(node->label).second) << "label twice: " << node->label;
        // Compares two truth values: an entry has either a submenu or an action, and both or
        // neither fails.
        EXPECT_NE(node->children == nullptr, node->action == nullptr) << node->label;
    }
    EXPECT_EQ(entries, 77);
    // Every label reachable from the top has an entry, except the two that are
    // there only to be ignored.
    std::vector<const char *const *> lists = {menu_top_level};
    std::set<std::string> without_entry;
    int reached = 0;
    // Walks the submenus with a stack of lists still to visit. Visited lists are not remembered,
    // so a submenu that led back to a list above it would keep this loop running for ever.
    while (!lists.empty()) {
        const char *const *list = lists.back();
        lists.pop_back();
        for (int i = 0; list[i]; i++) {
            const MenuNode *node = menu_find(list[i]);
            if (!node) {
                without_entry.insert(list[i]);
                continue;
            }
            // Counts each place where a label is listed, so an entry offered in two menus counts
            // twice and upsets the total, as does one that no menu offers.
            reached++;
            if (node->children) lists.push_back(node->children);
        }
    }
    EXPECT_EQ(reached, 77);
    EXPECT_EQ(without_entry, (std::set<std::string>{"CARTRIDGE", "STOP"}));
}

} // namespace
