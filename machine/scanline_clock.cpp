// Turns the processor's cycle count into scanlines, the frame interrupt,
// speaker samples and cassette input.
#include "machine/scanline_clock.h"

#include <algorithm>

#include "config/config.h"
#include "media/cassette.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "video/renderer.h"
#include "z80/cpu.h"

VideoTiming video_timing;
int scanline;
uint8_t speaker_level;
int hook_last_countdown;
int line_cycles;
int sample_cycles;

namespace {

// The counter at the last full call, and how many cycles after it the
// next call must be full again: 1 more than the cycles left before a line or
// sample falls due; 0 makes the next call full.
uint32_t hook_event_base;
uint32_t hook_event_limit;

// Out of line: the catch-ups that only append samples, most of them, then
// save no registers for the renderer.
[[gnu::noinline]] void scanlines_advance(CpuState *cpu) {
    do {
        video_render_line();
        if (++scanline == video_timing.lines_per_frame) scanline = 0;
        if (scanline == video_timing.interrupt_line) cpu_interrupt(cpu, 0);
        line_cycles -= CYCLES_PER_SCANLINE;
    } while (line_cycles > CYCLES_PER_SCANLINE);
}

void samples_append() {
    do {
        sound_ring_append(speaker_level);
        sample_cycles -= CYCLES_PER_SAMPLE;
        frame_sample_count += 1;
    } while (sample_cycles > CYCLES_PER_SAMPLE);
}

// Everything since the last full call, then where the next event falls.
[[gnu::noinline]] void hook_catch_up(CpuState *cpu, int countdown) {
    int last = hook_last_countdown;
    // A higher counter than last time means the frame run reloaded it.
    if (countdown > last) last += cpu->cycles_per_frame;
    int elapsed = last - countdown;
    line_cycles += elapsed;
    sample_cycles += elapsed;
    if (line_cycles > CYCLES_PER_SCANLINE) scanlines_advance(cpu);
    if ((cassette_playing | cassette_recording) && config.cassette_audio)
        speaker_level = cassette_level > 128 ? 255 : 0;
    if (sample_cycles > CYCLES_PER_SAMPLE) samples_append();
    if (cassette_playing) cassette_tick(elapsed);
    hook_last_countdown = countdown;
    int slack = std::min(CYCLES_PER_SCANLINE - line_cycles, CYCLES_PER_SAMPLE - sample_cycles);
    hook_event_base = static_cast<uint32_t>(countdown);
    hook_event_limit = static_cast<uint32_t>(slack) + 1;
}

} // namespace

void cpu_budget_hook(CpuState *cpu) {
    int countdown = cpu->cycles_left;
    // Common case: no line or sample due yet, no reload of the counter, no
    // cassette running. Nothing is stored: the cycles stay counted from the
    // last full call, which sees them all at once.
    // A reloaded counter lies above the base: the difference wraps to a
    // huge value.
    if (hook_event_base - static_cast<uint32_t>(countdown) < hook_event_limit &&
        !(cassette_playing | cassette_recording))
        return;
    hook_catch_up(cpu, countdown);
}

void clock_resync() {
    hook_event_limit = 0;
}

void cpu_trap_hook(CpuState *) {}
