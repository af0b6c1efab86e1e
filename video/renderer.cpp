// One scanline at a time: which Framebuffer row a scanline is, and the
// border and side colours around the text or graphics picture.
#include "video/renderer.h"

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "video/pixel_patterns.h"

#include <algorithm>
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

// What a Framebuffer row was last drawn from. A border row's pixels follow
// from its colour; an active row's from the latch's mode and colour-set bits,
// the graphics mode, the text pixel table and the 32 video bytes it shows.
// Most frames change few rows or none, so comparing these costs far less
// than drawing the row again.
struct RowSource {
    uint32_t look; // ROW_UNKNOWN, or ROW_BORDER / ROW_ACTIVE with the details
    uint32_t text_version;
    uint8_t bytes[VIDEO_BYTES_PER_ROW];
};

constexpr uint32_t ROW_UNKNOWN = 0;
constexpr uint32_t ROW_BORDER = 0x100; // | colour
constexpr uint32_t ROW_ACTIVE = 0x200; // | latch mode and colour-set bits | graphics mode

RowSource row_sources[FRAMEBUFFER_HEIGHT];

// Drawing, out of line: most lines find their row unchanged, and then the
// line costs only the comparison, without the drawing's register saves.
[[gnu::noinline]] void active_row_redraw(RowSource &source, int row, uint32_t look,
                                         const uint8_t *data) {
    video_draw_active_line(row);
    // Drawing a text row may first build the pixel table; record the new one.
    source.look = look;
    source.text_version = (look & LATCH_GRAPHICS) ? 0 : video_text_pixels_version;
    std::memcpy(source.bytes, data, VIDEO_BYTES_PER_ROW);
}

[[gnu::noinline]] void border_row_redraw(int row, uint32_t look) {
    video_draw_border_line(row);
    row_sources[row].look = look;
}

} // namespace

const uint8_t *video_memory() {
    if (config.extended_gfx > 0) return ext_video_ram.bytes;
    return main_memory.bytes + 0x7000;
}

void video_render_line() {
    video_render_lines(scanline, 1);
}

namespace {

void border_rows_draw(int first_row, int end_row) {
    const uint32_t look = ROW_BORDER | border_colour(video_border_latch);
    for (int row = first_row; row < end_row; ++row)
        if (row_sources[row].look != look) border_row_redraw(row, look);
}

// Active rows; what they show is the same for every row of the run.
void active_rows_draw(int first_row, int end_row) {
    if (first_row == VIDEO_FIRST_ACTIVE_ROW) video_text_glyphs_check();
    const uint8_t latch = output_latch;
    video_border_latch = latch;
    const bool graphics = latch & LATCH_GRAPHICS;
    uint32_t look = ROW_ACTIVE | (latch & (LATCH_GRAPHICS | LATCH_CSS));
    int lines_per_row = GLYPH_ROWS;
    if (graphics) {
        const int mode = video_graphics_mode();
        look |= uint32_t(mode);
        lines_per_row = graphics_mode_table[mode].lines_per_row;
    }
    uint32_t text_version = graphics ? 0 : video_text_pixels_version;
    const uint8_t *memory = video_memory();
    for (int row = first_row; row < end_row; ++row) {
        const int line = row - VIDEO_FIRST_ACTIVE_ROW;
        const int data_row = graphics ? line / lines_per_row : line / GLYPH_ROWS;
        const uint8_t *data = memory + data_row * VIDEO_BYTES_PER_ROW;
        RowSource &source = row_sources[row];
        if (source.look == look && source.text_version == text_version &&
            std::memcmp(source.bytes, data, VIDEO_BYTES_PER_ROW) == 0)
            continue;
        active_row_redraw(source, row, look, data);
        // Drawing a text row may first build the pixel table.
        if (!graphics) text_version = video_text_pixels_version;
    }
}

} // namespace

void video_render_lines(int first, int count) {
    const int first_displayed = video_timing.blank_lines + video_timing.extra_lines;
    const int first_active = first_displayed + video_timing.top_border_lines;
    const int first_bottom = first_active + video_timing.active_lines;
    const int end = first_bottom + video_timing.bottom_border_lines;
    // The timing comes from the reset; a row outside the Framebuffer or an
    // active row past the 192 that video memory holds is never drawn. The
    // run is cut into its top border, active and bottom border lines, in
    // that order: the active lines set the border latch for the bottom.
    const int lo = std::max(first, first_displayed);
    const int hi = std::min({first + count, end, first_displayed + FRAMEBUFFER_HEIGHT});
    if (lo >= hi) return;
    const int top_end = std::min(hi, first_active);
    if (lo < top_end) border_rows_draw(lo - first_displayed, top_end - first_displayed);
    const int active_lo = std::max({lo, first_active, first_displayed + VIDEO_FIRST_ACTIVE_ROW});
    const int active_hi =
        std::min({hi, first_bottom, first_displayed + VIDEO_FIRST_ACTIVE_ROW + VIDEO_ACTIVE_ROWS});
    if (active_lo < active_hi)
        active_rows_draw(active_lo - first_displayed, active_hi - first_displayed);
    const int bottom_lo = std::max({lo, first_bottom, top_end});
    if (bottom_lo < hi) border_rows_draw(bottom_lo - first_displayed, hi - first_displayed);
}

void video_rows_forget() {
    for (RowSource &source : row_sources) source.look = ROW_UNKNOWN;
}

void video_row_forget(int row) {
    if (row >= 0 && row < FRAMEBUFFER_HEIGHT) row_sources[row].look = ROW_UNKNOWN;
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
