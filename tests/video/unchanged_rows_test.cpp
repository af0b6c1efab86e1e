// The renderer leaves rows alone whose picture has not changed. These tests
// run the same changes through it twice, once as it is and once told to
// forget every row before each line, and want the same Framebuffer.
#include "tests/support/test_random.h"
#include "tests/video/video_fixture.h"

#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

Pixels framebuffer_copy() {
    return Pixels(framebuffer.pixels, framebuffer.pixels + sizeof framebuffer.pixels);
}

// One of the things a row's picture comes from, changed at random: video
// bytes written straight into memory (as a snapshot loader does), the latch's
// mode and colour-set bits, the graphics register, the kind of graphics
// board, the border latch, a glyph, and the snow of a processor write.
void change_something(TestRandom &next) {
    switch (next(9)) {
    case 0:
    case 1: {
        uint8_t *memory = next(2) ? main_memory.bytes + 0x7000 : ext_video_ram.bytes;
        memory[next(next(2) ? 0x800 : 0x1800)] = uint8_t(next(256));
        break;
    }
    case 2: output_latch ^= next(2) ? LATCH_GRAPHICS : LATCH_CSS; break;
    case 3: ext_gfx_register = uint8_t(next(32)); break;
    case 4: memory_setting_set(&MachineConfig::extended_gfx, int32_t(next(3))); break;
    case 5: video_border_latch = uint8_t(next(256)); break;
    case 6: glyph_table.bytes[next(sizeof glyph_table.bytes)] ^= uint8_t(1 + next(255)); break;
    case 7:
        cpu.cycles_left = int32_t(next(uint32_t(cpu.cycles_per_frame)));
        video_snow_on_write(uint8_t(1 + next(255)));
        break;
    default: break; // the same value written again: nothing changes
    }
}

// How the frames are drawn: line by line, line by line with every row
// forgotten first (the reference), or in runs of lines between the changes,
// as the machine draws its batches.
enum class Drawing { LINES, LINES_FORGETTING, RUNS };

// Frames of rendering with a change now and then at a random line, the
// Framebuffer taken after each frame.
std::vector<Pixels> frames_with_changes(Drawing drawing) {
    TestRandom next{2024};
    TestRandom run_ends{77}; // apart from next, so that all see the same changes
    output_latch = 0;
    ext_gfx_register = 8;
    memory_setting_set(&MachineConfig::extended_gfx, 0);
    config.effects = 1;
    video_border_latch = 0;
    for (int i = 0; i < 0x800; ++i) main_memory.bytes[0x7000 + i] = uint8_t(i * 7);
    for (size_t i = 0; i < sizeof ext_video_ram.bytes; ++i)
        ext_video_ram.bytes[i] = uint8_t(i * 13);
    glyph_table = glyph_table_builtin;
    std::memset(framebuffer.pixels, UNTOUCHED, sizeof framebuffer.pixels);
    video_rows_forget();

    std::vector<Pixels> frames;
    for (int frame = 0; frame < 120; ++frame) {
        int run_start = 0;
        for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) {
            // Quiet frames too, where every row is left alone.
            const bool change = frame % 4 != 3 && next(40) == 0;
            if (drawing == Drawing::RUNS) {
                // A run ends before each change, and now and then anyway.
                if ((change || run_ends(24) == 0) && scanline > run_start) {
                    video_render_lines(run_start, scanline - run_start);
                    run_start = scanline;
                }
                if (change) change_something(next);
                continue;
            }
            if (change) change_something(next);
            if (drawing == Drawing::LINES_FORGETTING) video_rows_forget();
            video_render_line();
        }
        if (drawing == Drawing::RUNS)
            video_render_lines(run_start, video_timing.lines_per_frame - run_start);
        frames.push_back(framebuffer_copy());
    }
    scanline = 0;
    return frames;
}

class UnchangedRowsTest : public VideoTest {};

TEST_F(UnchangedRowsTest, PictureIsTheSameAsDrawingEveryRow) {
    const std::vector<Pixels> drawn_always = frames_with_changes(Drawing::LINES_FORGETTING);
    const std::vector<Pixels> skipping = frames_with_changes(Drawing::LINES);
    ASSERT_EQ(skipping.size(), drawn_always.size());
    for (size_t frame = 0; frame < skipping.size(); ++frame) {
        ASSERT_TRUE(skipping[frame] == drawn_always[frame]) << "frame " << frame;
    }
    // The changes did change the picture, or the comparison would prove little.
    EXPECT_FALSE(drawn_always.front() == drawn_always.back());
}

// Runs of lines that cross the top border, the picture and the bottom
// border, begin and end at any line, and follow a change of video memory,
// of the mode (with memory unchanged) or of the extended-graphics bank.
TEST_F(UnchangedRowsTest, RunsOfLinesDrawTheSamePictureAsLineByLine) {
    const std::vector<Pixels> drawn_always = frames_with_changes(Drawing::LINES_FORGETTING);
    const std::vector<Pixels> in_runs = frames_with_changes(Drawing::RUNS);
    ASSERT_EQ(in_runs.size(), drawn_always.size());
    for (size_t frame = 0; frame < in_runs.size(); ++frame) {
        ASSERT_TRUE(in_runs[frame] == drawn_always[frame]) << "frame " << frame;
    }
    EXPECT_FALSE(drawn_always.front() == drawn_always.back());
}

// A whole frame as one run, after each kind of change that leaves the
// earlier picture's sources partly in place: the next frame shows it.
TEST_F(UnchangedRowsTest, OneRunAFrameShowsEachChangeOnTheNextFrame) {
    struct Case {
        const char *name;
        void (*before)(); // the state of the first frame, on top of text mode
        void (*change)();
    };
    const auto nothing = [] {};
    const auto extended_graphics = [] {
        memory_setting_set(&MachineConfig::extended_gfx, 1);
        output_latch |= LATCH_GRAPHICS;
    };
    const Case cases[] = {
        {"video byte", nothing, [] { main_memory.bytes[0x7000 + 5 * 32 + 7] ^= 0x21; }},
        {"text to graphics, memory unchanged", nothing, [] { output_latch |= LATCH_GRAPHICS; }},
        {"colour set", nothing, [] { output_latch ^= LATCH_CSS; }},
        {"glyph", nothing, [] { glyph_table.bytes[0x05 * GLYPH_ROWS + 3] ^= 0x3C; }},
        // The same mode 2 picture, from the extended board's memory instead.
        {"extended graphics board", [] { output_latch |= LATCH_GRAPHICS; }, extended_graphics},
        {"extended graphics mode", extended_graphics, [] { ext_gfx_register = 0x14; }},
        {"extended graphics byte", extended_graphics,
         [] { ext_video_ram.bytes[0x1000 + 9] ^= 0x81; }},
    };
    // Two frames around the change, as one run each or line by line with
    // every row forgotten; the pictures of both frames.
    const auto frames = [this](const Case &c, bool runs) {
        SetUp();
        for (int i = 0; i < 0x800; ++i) main_memory.bytes[0x7000 + i] = uint8_t(i * 5);
        for (size_t i = 0; i < sizeof ext_video_ram.bytes; ++i)
            ext_video_ram.bytes[i] = uint8_t(i * 11 + 3);
        c.before();
        std::vector<Pixels> pictures;
        for (int frame = 0; frame < 2; ++frame) {
            if (frame == 1) c.change();
            if (runs) {
                video_render_lines(0, video_timing.lines_per_frame);
            } else {
                for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) {
                    video_rows_forget();
                    video_render_line();
                }
                scanline = 0;
            }
            pictures.push_back(framebuffer_copy());
        }
        return pictures;
    };
    for (const Case &c : cases) {
        const std::vector<Pixels> in_runs = frames(c, true);
        const std::vector<Pixels> drawn_always = frames(c, false);
        EXPECT_TRUE(in_runs == drawn_always) << c.name;
        EXPECT_FALSE(in_runs[0] == in_runs[1]) << c.name;
    }
}

TEST_F(UnchangedRowsTest, AnythingElseDrawingOverThePictureIsUndoneAfterForgetting) {
    main_memory.bytes[0x7000] = 0x01; // 'A' in the top left cell
    render_frame();
    const Pixels picture = framebuffer_copy();
    // A menu draws over the Framebuffer; the renderer cannot tell.
    std::memset(framebuffer.pixels, COLOUR_RED, sizeof framebuffer.pixels);
    render_frame();
    EXPECT_EQ(framebuffer.pixels[30 * FRAMEBUFFER_WIDTH + 40], COLOUR_RED);
    video_rows_forget();
    render_frame();
    EXPECT_TRUE(framebuffer_copy() == picture);
}

TEST_F(UnchangedRowsTest, SnowBarLastsUntilTheBeamNextDrawsItsRow) {
    config.effects = 1;
    render_frame();
    const Pixels picture = framebuffer_copy();
    // 60 lines into the frame run: the first displayed line is 38, so row 22
    // is top border; 100 lines in is row 62, inside the picture.
    cpu.cycles_left = cpu.cycles_per_frame - 100 * CYCLES_PER_SCANLINE;
    video_snow_on_write(0x41);
    const int bar = 62 * FRAMEBUFFER_WIDTH + VIDEO_ACTIVE_LEFT;
    ASSERT_EQ(framebuffer.pixels[bar], COLOUR_GREY);
    render_frame();
    EXPECT_TRUE(framebuffer_copy() == picture);
}

} // namespace
