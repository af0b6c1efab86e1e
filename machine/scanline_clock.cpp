// Turns the processor's cycle count into scanlines, the frame interrupt,
// speaker samples and cassette input.
#include "machine/scanline_clock.h"

#include <algorithm>
#include <climits>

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

// The counter value below which the next line or sample falls due, and the
// full call it was worked out at. INT_MAX forces the next call to be full.
int hook_event_countdown = INT_MAX;
int hook_event_base;

void scanlines_advance(CpuState *cpu) {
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
    hook_event_countdown = countdown - slack;
    hook_event_base = countdown;
}

} // namespace

void cpu_budget_hook(CpuState *cpu) {
    int countdown = cpu->cycles_left;
    // Common case: no line or sample due yet, no reload of the counter, no
    // cassette running. Nothing is stored: the cycles stay counted from the
    // last full call, which sees them all at once.
    if (countdown >= hook_event_countdown && countdown <= hook_last_countdown &&
        hook_last_countdown == hook_event_base && !(cassette_playing | cassette_recording))
        return;
    hook_catch_up(cpu, countdown);
}

void clock_resync() {
    hook_event_countdown = INT_MAX;
}

void cpu_trap_hook(CpuState *) {}
