// One scanline at a time: which Framebuffer row a scanline is, and the
// border and side colours around the text or graphics picture.
#include "video/renderer.h"

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "video/pixel_patterns.h"

#include <cstring>

uint8_t video_border_latch;

namespace {

uint8_t *row_pixels(int row) {
    return framebuffer.pixels + row * FRAMEBUFFER_WIDTH;
}

uint8_t border_colour(uint8_t latch) {
    if (!(latch & LATCH_GRAPHICS)) return COLOUR_BLACK;
    return (latch & LATCH_CSS) ? COLOUR_BUFF : COLOUR_GREEN;
}

} // namespace

const uint8_t *video_memory() {
    if (config.extended_gfx > 0) return ext_video_ram.bytes;
    return main_memory.bytes + 0x7000;
}

void video_render_line() {
    const int first_displayed = video_timing.blank_lines + video_timing.extra_lines;
    const int first_active = first_displayed + video_timing.top_border_lines;
    const int first_bottom = first_active + video_timing.active_lines;
    const int end = first_bottom + video_timing.bottom_border_lines;
    const int row = scanline - first_displayed;
    // The timing comes from the reset; a row outside the Framebuffer or an
    // active row past the 192 that video memory holds is never drawn.
    if (scanline < first_displayed || scanline >= end || row >= FRAMEBUFFER_HEIGHT) return;
    if (scanline < first_active || scanline >= first_bottom) {
        video_draw_border_line(row);
        return;
    }
    if (row < VIDEO_FIRST_ACTIVE_ROW || row >= VIDEO_FIRST_ACTIVE_ROW + VIDEO_ACTIVE_ROWS) return;
    if (row == VIDEO_FIRST_ACTIVE_ROW) video_text_glyphs_check();
    video_border_latch = output_latch;
    video_draw_active_line(row);
}

static_assert(FRAMEBUFFER_WIDTH % 8 == 0, "border rows are stored eight pixels at a time");

void video_draw_border_line(int row) {
    // Whole 8-byte stores: the compiler widens them to vector stores, where a
    // memset of a row becomes a slow-starting string store.
    const uint64_t colour = pixels_of(border_colour(video_border_latch));
    uint8_t *pixels = row_pixels(row);
    for (int x = 0; x < FRAMEBUFFER_WIDTH; x += 8) pixels_store(pixels + x, colour);
}

void video_draw_active_line(int row) {
    const uint8_t latch = output_latch;
    const uint8_t css = (latch & LATCH_CSS) ? 1 : 0;
    uint8_t *pixels = row_pixels(row);
    const uint8_t side = border_colour(latch);
    // Sides first: mode 0's last dot reaches over the right border.
    std::memset(pixels, side, VIDEO_ACTIVE_LEFT);
    std::memset(pixels + VIDEO_ACTIVE_RIGHT, side, FRAMEBUFFER_WIDTH - VIDEO_ACTIVE_RIGHT);
    if (latch & LATCH_GRAPHICS) {
        video_draw_graphics_line(row, css);
    } else {
        video_draw_text_line(row, css);
    }
}
