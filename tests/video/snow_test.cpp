#include "video_fixture.h"

namespace {

using Snow = VideoTest;

struct SnowCase {
    const char *name;
    int32_t effects;
    uint8_t value;
    int64_t elapsed; // cycles into the processor's frame run
    int row;         // -1: nothing drawn
    int x;
};

constexpr int LINE = 228;

// VZ200 PAL: rows start at scanline 38, the picture at 63, and the last
// line that snows is last_display_line 255, the first bottom-border row.
TEST_F(Snow, BarPositionAndConditions) {
    const SnowCase cases[] = {
        {"middle of line 100", 1, 0x20, 100 * LINE + 114, 62, 160},
        {"zero written", 1, 0x00, 100 * LINE + 114, -1, 0},
        {"effects off", 0, 0x20, 100 * LINE + 114, -1, 0},
        {"effects setting other than 1", 2, 0x20, 100 * LINE + 114, -1, 0},
        {"above the picture", 1, 0x20, 37 * LINE, -1, 0},
        {"last top-border line", 1, 0x20, 63 * LINE - 1, -1, 0},
        {"first picture line", 1, 0x20, 63 * LINE, 25, 32},
        {"end of a line", 1, 0x20, 80 * LINE + 227, 42, 280},
        {"one cycle short of a column", 1, 0xFF, 80 * LINE + 7, 42, 32},
        {"second column", 1, 0xFF, 80 * LINE + 8, 42, 40},
        {"last display line", 1, 0x01, 255 * LINE + 5, 217, 32},
        {"after the last display line", 1, 0x01, 256 * LINE, -1, 0},
        {"frame run overshot", 1, 0x01, 71590 + 50, -1, 0},
        {"before the frame run", 1, 0x01, -300, -1, 0},
        {"counter far out of range", 1, 0x01, 4000000000LL, -1, 0},
    };
    for (const SnowCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        config.effects = c.effects;
        if (c.elapsed > 2000000000) {
            // Too far for one frame's budget: the extremes of the counters.
            cpu.cycles_per_frame = 2147483647;
            cpu.cycles_left = -2147483647;
        } else {
            cpu.cycles_per_frame = 71590;
            cpu.cycles_left = int32_t(71590 - c.elapsed);
        }
        video_snow_on_write(c.value);
        size_t touched = 0;
        for (uint8_t pixel : framebuffer.pixels) touched += pixel != UNTOUCHED;
        if (c.row < 0) {
            EXPECT_EQ(touched, 0u);
            continue;
        }
        EXPECT_EQ(touched, 8u);
        EXPECT_EQ(pixels(c.row, c.x, 8), "aaaaaaaa");
    }
}

// The other timings put the picture and the last snowing line elsewhere.
TEST_F(Snow, FollowsTheTiming) {
    config.effects = 1;
    video_timing = timing_for_extra_lines(0); // VZ300 NTSC: rows from line 13
    cpu.cycles_left = cpu.cycles_per_frame - (38 * LINE + 114);
    video_snow_on_write(0x41);
    EXPECT_EQ(pixels(25, 160, 8), "aaaaaaaa");
    cpu.cycles_left = cpu.cycles_per_frame - (230 * LINE);
    video_snow_on_write(0x41);
    EXPECT_EQ(pixels(217, 32, 8), "aaaaaaaa");
    cpu.cycles_left = cpu.cycles_per_frame - (231 * LINE);
    video_snow_on_write(0x41);
    EXPECT_EQ(pixels(218, 0, 320), repeat(UNTOUCHED_PIXEL, 320));
}

// The bar lasts until the beam redraws its row, whatever the extension.
TEST_F(Snow, BarStaysUntilTheRowIsRedrawn) {
    config.effects = 1;
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    render_frame();
    cpu.cycles_left = cpu.cycles_per_frame - (100 * LINE + 114);
    video_snow_on_write(0x20);
    EXPECT_EQ(pixels(62, 152, 24), "99999999aaaaaaaa99999999");
    render_row(61);
    EXPECT_EQ(pixels(62, 160, 8), "aaaaaaaa");
    render_row(62);
    EXPECT_EQ(pixels(62, 160, 8), "99999999");
}

} // namespace
