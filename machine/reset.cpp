// Power-on state for the configured model and TV standard.
#include "machine/reset.h"

#include <bit>

#include "config/config.h"
#include "machine/memory.h"
#include "machine/scanline_clock.h"
#include "media/images.h"
#include "shell/shell_state.h"

CpuState cpu;
uint64_t machine_cycles_done;

namespace {

// The clocks as the settings file has always stored them, bit for bit.
constexpr uint32_t VZ200_MHZ_BITS = 0x40651687; // 3.5795
constexpr uint32_t VZ300_MHZ_BITS = 0x40630069; // 3.5469
constexpr int32_t VZ200_CYCLES_PER_FRAME = 71590;
constexpr int32_t VZ300_CYCLES_PER_FRAME = 70938;

} // namespace

void machine_reset() {
    int32_t extra = config.tv_standard != 0 ? 0 : 24;
    if (config.model != 0) {
        config.cpu_mhz = std::bit_cast<float>(VZ300_MHZ_BITS);
        cpu.cycles_per_frame = VZ300_CYCLES_PER_FRAME;
    } else {
        extra += 1;
        config.cpu_mhz = std::bit_cast<float>(VZ200_MHZ_BITS);
        cpu.cycles_per_frame = VZ200_CYCLES_PER_FRAME;
    }
    video_timing.blank_lines = 13;
    video_timing.extra_lines = extra;
    video_timing.top_border_lines = 25;
    video_timing.active_lines = 192;
    video_timing.bottom_border_lines = 26;
    video_timing.last_display_line = 230 + extra;
    video_timing.interrupt_line = 256 + 2 * extra;
    video_timing.lines_per_frame = 262 + 2 * extra;
    scanline = 0;
    clock_resync();
    ext_gfx_register = 8;
    memory_map_update();
    // The processor reset loads the budget from cycles_per_frame set above.
    cpu_reset(&cpu);
    machine_cycles_done = 0;
    system_roms_load();
    emulator_running = 1;
    redraw_countdown = 2;
}
