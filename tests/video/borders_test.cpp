#include "video_fixture.h"

namespace {

using Borders = VideoTest;

struct TimingCase {
    const char *name;
    VideoTiming timing;
};

const TimingCase timings[] = {
    {"VZ200 PAL", timing_for_extra_lines(25)},
    {"VZ300 PAL", timing_for_extra_lines(24)},
    {"VZ200 NTSC", timing_for_extra_lines(1)},
    {"VZ300 NTSC", timing_for_extra_lines(0)},
};

// Which scanline becomes which row: blank and extra lines draw nothing, the
// first displayed line is row 0, and rows 240-242 take the last border lines.
TEST_F(Borders, ScanlinesMapToRowsForEveryTiming) {
    for (const TimingCase &t : timings) {
        SCOPED_TRACE(t.name);
        SetUp();
        video_timing = t.timing;
        const int first = t.timing.blank_lines + t.timing.extra_lines;
        for (scanline = 0; scanline < t.timing.lines_per_frame; ++scanline) {
            const int saved = scanline;
            video_render_line();
            ASSERT_EQ(scanline, saved) << "the renderer moved the beam";
            const int row = scanline - first;
            for (int r : {row - 1, row, row + 1}) {
                if (r < 0 || r >= FRAMEBUFFER_HEIGHT) continue;
                // Rows up to the current one are drawn, later ones untouched.
                const bool expect_drawn = r <= row;
                const bool is_drawn = framebuffer.pixels[r * FRAMEBUFFER_WIDTH] != UNTOUCHED;
                ASSERT_EQ(is_drawn, expect_drawn) << "scanline " << scanline << " row " << r;
            }
        }
        scanline = 0;
        EXPECT_EQ(pixels(0, 0, 320), repeat('8', 320));
        EXPECT_EQ(pixels(24, 0, 320), repeat('8', 320));
        EXPECT_EQ(pixels(25, 0, 32), repeat('8', 32));
        EXPECT_EQ(pixels(25, 32, 8), "99999999");
        EXPECT_EQ(pixels(217, 0, 320), repeat('8', 320));
        EXPECT_EQ(pixels(242, 0, 320), repeat('8', 320));
    }
}

TEST_F(Borders, BorderColourFollowsModeAndColourSet) {
    const struct {
        uint8_t latch;
        char colour;
    } cases[] = {{0x00, '8'}, {0x10, '8'}, {0x08, '0'}, {0x18, '4'}, {0x3F, '4'}, {0x27, '8'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.latch));
        output_latch = c.latch;
        render_frame(); // primes the border latch from the active rows
        render_frame();
        for (int row : {0, 24, 217, 239, 240, 242}) {
            EXPECT_EQ(pixels(row, 0, 320), repeat(c.colour, 320)) << "row " << row;
        }
        EXPECT_EQ(video_border_latch, c.latch);
    }
}

// The borders take the latch as last seen by an active row, so a switch
// during the picture shows in the bottom border at once and in the top
// border of the next frame, while this frame's top border keeps the old mode.
TEST_F(Borders, ModeSwitchDuringThePicture) {
    const int first = VZ200_PAL_FIRST_ROW_LINE;
    output_latch = 0x00;
    render_frame();
    for (scanline = 0; scanline < first + 100; ++scanline) video_render_line();
    output_latch = 0x18;
    for (; scanline < video_timing.lines_per_frame; ++scanline) video_render_line();
    EXPECT_EQ(pixels(10, 0, 320), repeat('8', 320));  // top border: text
    EXPECT_EQ(pixels(99, 0, 32), repeat('8', 32));    // last text row
    EXPECT_EQ(pixels(100, 0, 32), repeat('4', 32));   // first graphics row
    EXPECT_EQ(pixels(217, 0, 320), repeat('4', 320)); // bottom border
    EXPECT_EQ(pixels(242, 0, 320), repeat('4', 320));

    for (scanline = 0; scanline < first + 25; ++scanline) video_render_line();
    EXPECT_EQ(pixels(0, 0, 320), repeat('4', 320));
    EXPECT_EQ(pixels(24, 0, 320), repeat('4', 320));
}

// Only the active rows copy the latch; the border rows read the copy.
TEST_F(Borders, BorderRowsUseTheCopyNotTheLatch) {
    video_border_latch = 0x08;
    output_latch = 0x00;
    render_row(0);
    render_row(230);
    EXPECT_EQ(pixels(0, 0, 320), repeat('0', 320));
    EXPECT_EQ(pixels(230, 0, 320), repeat('0', 320));
    EXPECT_EQ(video_border_latch, 0x08);

    render_row(25);
    EXPECT_EQ(video_border_latch, 0x00);
}

// Before the first reset the timing is all zeros: nothing may be drawn, and
// a timing that claims more rows than the Framebuffer has is cut short.
TEST_F(Borders, OddTimingNeverWritesOutsideTheFramebuffer) {
    video_timing = VideoTiming{};
    for (scanline = -2; scanline < 400; ++scanline) video_render_line();
    EXPECT_EQ(pixels(0, 0, 320), repeat(UNTOUCHED_PIXEL, 320));

    video_timing = VZ200_PAL;
    video_timing.active_lines = 400;
    video_timing.bottom_border_lines = 400;
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    ext_gfx_register = 0x1C;
    output_latch = 0x08;
    for (scanline = 0; scanline < 1200; ++scanline) video_render_line();
    scanline = 0;
    EXPECT_EQ(pixels(216, 0, 32), repeat('0', 32));
    EXPECT_EQ(pixels(217, 0, 320), repeat(UNTOUCHED_PIXEL, 320));
    EXPECT_EQ(pixels(242, 0, 320), repeat(UNTOUCHED_PIXEL, 320));
}

} // namespace
