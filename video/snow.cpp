// "6847 EFFECTS": a processor write to video memory during the picture
// shows as a short grey bar where the beam is.
#include "config/config.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <cstring>

void video_snow_on_write(uint8_t value) {
    if (config.effects != 1 || value == 0) return;
    // The beam position comes from the processor's own count in this frame run.
    const int64_t elapsed = int64_t(cpu.cycles_per_frame) - cpu.cycles_left;
    const int64_t line = elapsed / CYCLES_PER_SCANLINE;
    const int first_displayed = video_timing.blank_lines + video_timing.extra_lines;
    if (line < first_displayed + video_timing.top_border_lines ||
        line > video_timing.last_display_line) {
        return;
    }
    const int column =
        int(float(elapsed - CYCLES_PER_SCANLINE * line) / float(CYCLES_PER_SCANLINE) * 32.0f);
    const int64_t row = line - first_displayed;
    if (column < 0 || column >= VIDEO_BYTES_PER_ROW || row < 0 || row >= FRAMEBUFFER_HEIGHT) return;
    std::memset(framebuffer.pixels + row * FRAMEBUFFER_WIDTH + VIDEO_ACTIVE_LEFT + 8 * column,
                COLOUR_GREY, 8);
    video_row_forget(int(row)); // the bar stays until the beam next draws this row
}
