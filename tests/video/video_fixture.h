// Shared set-up for the renderer tests: a VZ200 PAL machine state with
// empty video memory, and helpers that render and read back pixels.
#pragma once
#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// blank 13, extra e, top 25, active 192, bottom 26, last display 230 + e,
// interrupt 256 + 2e, lines 262 + 2e.
constexpr VideoTiming timing_for_extra_lines(int e) {
    return VideoTiming{13, e, 25, 192, 26, 230 + e, 256 + 2 * e, 262 + 2 * e};
}
constexpr VideoTiming VZ200_PAL = timing_for_extra_lines(25);
constexpr int VZ200_PAL_FIRST_ROW_LINE = 38; // blank + extra lines

// A palette index the renderer never writes, to see what it left alone.
constexpr uint8_t UNTOUCHED = COLOUR_DARK_BROWN;
constexpr char UNTOUCHED_PIXEL = 'b'; // as pixels() shows it

class VideoTest : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(main_memory.bytes + 0x7000, 0, 0x800);
        std::memset(ext_video_ram.bytes, 0, sizeof ext_video_ram.bytes);
        std::memset(framebuffer.pixels, UNTOUCHED, sizeof framebuffer.pixels);
        video_rows_forget();
        glyph_table = glyph_table_builtin;
        video_timing = VZ200_PAL;
        scanline = 0;
        output_latch = 0;
        video_border_latch = 0;
        ext_gfx_register = 8;
        memory_setting_set(&MachineConfig::extended_gfx, 0);
        config.effects = 0;
        cpu.cycles_per_frame = 71590;
        cpu.cycles_left = 71590;
    }
    void TearDown() override { glyph_table = glyph_table_builtin; }

    // Every scanline of one frame, the way the scanline clock calls it.
    static void render_frame() {
        for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) {
            video_render_line();
        }
        scanline = 0;
    }

    // Renders the scanline that becomes Framebuffer row `row`.
    static void render_row(int row) {
        scanline = video_timing.blank_lines + video_timing.extra_lines + row;
        video_render_line();
    }

    // Pixels as one character per palette index, '0'-'9' then 'a'-'d'.
    static std::string pixels(int row, int x, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            uint8_t index = framebuffer.pixels[row * FRAMEBUFFER_WIDTH + x + i];
            text += index < 10 ? char('0' + index) : char('a' + index - 10);
        }
        return text;
    }

    static std::string repeat(char c, int count) { return std::string(size_t(count), c); }
};
