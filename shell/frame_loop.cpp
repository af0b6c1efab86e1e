#include "shell/frame_loop.h"

#include "config/config.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "monitor/monitor.h"
#include "shell/framebuffer.h"
#include "shell/headless.h"
#include "shell/host.h"
#include "shell/keyboard_matrix.h"
#include "shell/keyboard_scan.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/quit.h"
#include "shell/rom_check.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "shell/tape_warp.h"
#include "sound/sound_output.h"
#include "state/input_replay.h"
#include "state/state_session.h"
#include "ui/menu.h"

namespace {

int32_t pacing_carry; // microseconds; see frame_pacing_carry

// A frame whose picture is the one already in the window is not presented
// again, unless the window lost it (exposed, resized).
void frame_present() {
    if (menu_active) {
        menu_run(); // modal: no emulated time passes until it returns
        redraw_countdown = 2;
        host_present_changed(framebuffer.pixels);
        redraw_countdown--;
    } else if (redraw_countdown > 0) {
        host_present_changed(framebuffer.pixels);
        redraw_countdown--;
    } else {
        host_present_if_damaged(framebuffer.pixels);
    }
}

} // namespace

bool sound_frame_heard(uint8_t frame_rate_normal, bool tape_warp) {
    // Without a window every frame counts: the recording gets what the
    // machine made, however fast the frames run.
    return !tape_warp && (launch_options.headless || frame_rate_normal);
}

uint32_t frame_pacing_delay(uint64_t t0, uint64_t t1, int32_t carry, uint8_t frame_rate_normal) {
    if (!frame_rate_normal) return 0;
    uint64_t target = uint64_t(FRAME_US - carry);
    uint64_t elapsed = t1 - t0;
    return elapsed < target ? uint32_t(target - elapsed) : 0;
}

int32_t frame_pacing_carry(uint64_t t0, uint64_t t2, int32_t carry, uint32_t delay) {
    if (delay == 0) return 0;
    int64_t late = int64_t(t2 - t0) - (FRAME_US - carry);
    if (late > FRAME_CARRY_LIMIT_US) return FRAME_CARRY_LIMIT_US;
    if (late < -FRAME_CARRY_LIMIT_US) return -FRAME_CARRY_LIMIT_US;
    return int32_t(late);
}

void frame_step() {
    uint64_t t0 = host_ticks_us();
    frame_sample_count = 0;
    if (monitor_on)
        monitor_run_frame(); // breakpoints, stepping and history between instructions
    else if (launch_options.rom_check)
        rom_check_run_frame();
    else
        cpu_run_frame(&cpu); // its last instruction makes the frame's sound
    monitor_frame_done();
    input_record_frame_ran();
    for (uint8_t &row : key_matrix.rows) row = 0xFF;
    if (!launch_options.headless) keyboard_scan(key_matrix.rows);
    const bool keys_held = tape_warp_keys_held(key_matrix.rows); // the user's, not the typist's
    launch_frame(key_matrix.rows);
    if (quit_signal) emulator_running = 0; // as a closed window
    frame_present();
    const bool tape_warp = tape_warp_update(keys_held);
    sound_frame_deliver(sound_frame_heard(config.frame_rate_normal, tape_warp));
    if (headless_paced(config.frame_rate_normal) && !tape_warp) {
        // The frames follow the sound device's clock by a fraction of a per cent.
        const int32_t carry = pacing_carry - sound_pacing_adjust_us();
        uint32_t delay = frame_pacing_delay(t0, host_ticks_us(), carry, 1);
        if (delay >= 500) host_delay((delay + 500) / 1000);
        pacing_carry = frame_pacing_carry(t0, host_ticks_us(), carry, delay);
    } else {
        pacing_carry = 0;
    }
    state_frame_end(); // saves, loads and rewind, between frames
    headless_frame_end();
}

void frame_loop() {
    while (emulator_running) frame_step();
}
