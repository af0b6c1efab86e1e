// When a run ends (--frames, --until-text, a signal) and with what status,
// and the results written at its end.
#include "shell/headless.h"

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "shell/framebuffer.h"
#include "shell/launch_options.h"
#include "shell/quit.h"
#include "shell/shell_state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = launch_options;
        launch_options = LaunchOptions{};
        quit_signal = 0;
        output_latch = 0;
        memory_setting_set(&MachineConfig::extended_gfx, 0);
        memset(main_memory.bytes + 0x7000, 0x20, 512);
        emulator_running = 1;
    }
    void TearDown() override {
        launch_options = saved;
        quit_signal = 0;
    }

    // Runs frames until the loop is told to stop, at most limit; how many ran.
    // show_at: the frame at whose end "OK" appears on the screen (0: never).
    static int64_t run(int64_t limit, int64_t show_at = 0) {
        headless_start();
        int64_t frames = 0;
        while (emulator_running && frames < limit) {
            frames++;
            if (frames == show_at) {
                main_memory.bytes[0x7000 + 100] = 0x0F; // O
                main_memory.bytes[0x7000 + 101] = 0x0B; // K
            }
            headless_frame_end();
        }
        return frames;
    }
    LaunchOptions saved;
};

TEST_F(HeadlessTest, EndsAndExitStatuses) {
    struct Case {
        int64_t frames;    // --frames, -1 not given
        const char *until; // --until-text
        int64_t show_at;   // frame at which OK shows, 0 never
        int64_t ran;       // frames run
        bool stopped;      // the loop was told to stop
        int status;
    };
    const Case cases[] = {
        {5, nullptr, 0, 5, true, 0},      // --frames alone: status 0
        {5, "OK", 0, 5, true, 3},         // ran out before the text showed
        {5, "OK", 3, 3, true, 0},         // found on frame 3
        {5, "ok", 5, 5, true, 0},         // found on the last frame: found wins
        {5, "OK", 6, 5, true, 3},         // one frame too late
        {-1, "OK", 40, 40, true, 0},      // no frame limit
        {-1, nullptr, 0, 1000, false, 0}, // nothing ends it but the user
        {0, nullptr, 0, 0, true, 0},      // --frames 0: not one frame
        {0, "OK", 0, 0, true, 3},         {1, nullptr, 0, 1, true, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        launch_options.frames = c.frames;
        launch_options.until_text = c.until;
        const int64_t ran = run(1000, c.show_at);
        const std::string name = "frames " + std::to_string(c.frames) + " until " +
                                 (c.until ? c.until : "-") + " shown at " +
                                 std::to_string(c.show_at);
        EXPECT_EQ(ran, c.ran) << name;
        EXPECT_EQ(emulator_running == 0, c.stopped) << name;
        EXPECT_EQ(headless_finish(), c.status) << name;
    }
}

TEST_F(HeadlessTest, TextAlreadyThereBeforeTheFirstFrameIsNotFoundBeforeIt) {
    // Video memory before the first frame has not been shown yet.
    main_memory.bytes[0x7000] = 0x0F;
    main_memory.bytes[0x7001] = 0x0B;
    launch_options.until_text = "OK";
    launch_options.frames = 0;
    EXPECT_EQ(run(10), 0);
    EXPECT_EQ(headless_finish(), HEADLESS_STATUS_NOT_FOUND);
}

TEST_F(HeadlessTest, ASignalEndsTheRunAfterTheFrame) {
    launch_options.until_text = "NEVER";
    headless_start();
    headless_frame_end();
    EXPECT_EQ(emulator_running, 1);
    quit_signal = SIGTERM;
    headless_frame_end();
    EXPECT_EQ(emulator_running, 0);
    EXPECT_EQ(headless_finish(), 128 + SIGTERM);
}

TEST_F(HeadlessTest, PacingWithAndWithoutAWindow) {
    struct Case {
        uint8_t headless, realtime, setting, paced;
    };
    const Case cases[] = {
        {1, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, 1},
        {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        launch_options.headless = c.headless;
        launch_options.realtime = c.realtime;
        EXPECT_EQ(headless_paced(c.setting), c.paced)
            << int(c.headless) << int(c.realtime) << int(c.setting);
    }
}

TEST_F(HeadlessTest, ResultsAreWrittenAtTheEnd) {
    char tmpl[] = "/tmp/tarn-headless-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string shot = dir + "/shot.png", text = dir + "/screen.txt";
    launch_options.screenshot_path = shot.c_str();
    launch_options.screen_text_path = text.c_str();
    launch_options.frames = 1;
    main_memory.bytes[0x7000] = 0x08; // H
    main_memory.bytes[0x7001] = 0x49; // inverse I
    run(10);
    EXPECT_EQ(headless_finish(), 0);
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::ifstream in(text);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "HI" + std::string(30, ' '));

    // A result that cannot be written fails the run, whatever it found.
    const std::string bad = dir + "/no/such/folder/x";
    for (int which = 0; which < 2; which++) {
        SetUp();
        launch_options.until_text = "NEVER";
        launch_options.frames = 1;
        (which ? launch_options.screenshot_path : launch_options.screen_text_path) = bad.c_str();
        run(10);
        EXPECT_EQ(headless_finish(), HEADLESS_STATUS_FAILED) << which;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
