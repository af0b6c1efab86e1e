#include "shell/frame_loop.h"

#include "config/config.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/keyboard_matrix.h"
#include "shell/keyboard_scan.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "ui/menu.h"

#include <SDL.h>

namespace {

constexpr uint32_t FRAME_MS = 20;

void frame_present() {
    if (menu_active) {
        menu_run(); // modal: no emulated time passes until it returns
        redraw_countdown = 2;
        host_present(framebuffer.pixels);
        redraw_countdown--;
    } else if (redraw_countdown > 0) {
        host_present(framebuffer.pixels);
        redraw_countdown--;
    }
}

} // namespace

void frame_top_up_sound() {
    for (int32_t n = frame_sample_count; n < SAMPLES_PER_FRAME; n++)
        sound_ring_append(speaker_level);
}

uint32_t frame_pacing_delay(uint32_t t0, uint32_t t1, uint8_t frame_rate_normal) {
    if (!frame_rate_normal) return 0;
    // Elapsed time by unsigned difference, which stays right when the tick
    // counter wraps round during the frame.
    uint32_t elapsed = t1 - t0;
    return elapsed < FRAME_MS ? FRAME_MS - elapsed : 0;
}

void frame_step() {
    uint32_t t0 = host_ticks();
    frame_sample_count = 0;
    cpu_run_frame(&cpu);
    frame_top_up_sound();
    host_queue_audio(sound_ring.samples, SAMPLES_PER_FRAME);
    for (uint8_t &row : key_matrix.rows) row = 0xFF;
    keyboard_scan(key_matrix.rows);
    frame_present();
    if (config.frame_rate_normal) {
        uint32_t delay = frame_pacing_delay(t0, host_ticks(), config.frame_rate_normal);
        if (delay) SDL_Delay(delay);
    }
}

void frame_loop() {
    while (emulator_running) frame_step();
}
