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

// Calls whose counter lies above this floor have nothing to do: it is the
// counter at which the next line falls due or the frame run ends. The last
// call of a run raises it out of reach, so that the first call after the
// counter is reloaded is a full one and sees the reload.
constexpr int32_t HOOK_FLOOR_FULL = INT32_MAX;
int32_t hook_event_floor = HOOK_FLOOR_FULL;
// The counter at the end of the previous call, full or not: where the
// instruction now running started.
int32_t hook_previous_countdown;

// Out of line: most full calls only draw one line.
[[gnu::noinline]] void scanlines_advance(CpuState *cpu) {
    do {
        video_render_line();
        if (++scanline == video_timing.lines_per_frame) scanline = 0;
        if (scanline == video_timing.interrupt_line) cpu_interrupt(cpu, 0);
        line_cycles -= CYCLES_PER_SCANLINE;
    } while (line_cycles > CYCLES_PER_SCANLINE);
}

// Between full calls the speaker level can only change through the latch,
// which first appends the samples due so far; so every sample appended here
// has the level it would have had when it fell due.
void samples_append(int gathered) {
    do {
        sound_ring_append(speaker_level);
        gathered -= CYCLES_PER_SAMPLE;
        sample_cycles -= CYCLES_PER_SAMPLE;
        frame_sample_count += 1;
    } while (gathered > CYCLES_PER_SAMPLE);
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
    const bool cassette_running = cassette_playing | cassette_recording;
    if (cassette_running && config.cassette_audio) speaker_level = cassette_level > 128 ? 255 : 0;
    if (sample_cycles > CYCLES_PER_SAMPLE) samples_append(sample_cycles);
    if (cassette_playing) cassette_tick(elapsed);
    hook_last_countdown = countdown;
    hook_previous_countdown = countdown;
    // The last instruction of a frame run is a full call too, so that the
    // frame's samples are all in the ring when the run returns.
    if (countdown < 0 || cassette_running) {
        hook_event_floor = HOOK_FLOOR_FULL;
    } else {
        int slack = std::min(CYCLES_PER_SCANLINE - line_cycles, countdown);
        hook_event_floor = countdown - slack - 1;
    }
}

} // namespace

void cpu_budget_hook(CpuState *cpu) {
    int countdown = cpu->cycles_left;
    // Common case: no line due yet, the frame run goes on, no cassette
    // running. The cycles stay counted from the last full call, which sees
    // them all at once.
    if (countdown > hook_event_floor) {
        hook_previous_countdown = countdown;
        return;
    }
    hook_catch_up(cpu, countdown);
}

void clock_speaker_changing() {
    // The samples that fell due up to the end of the previous instruction
    // keep the old level; the instruction now writing the latch counts with
    // the new one, as if sampled after it.
    int pending = sample_cycles + std::max(0, hook_last_countdown - hook_previous_countdown);
    if (pending > CYCLES_PER_SAMPLE) samples_append(pending);
}

void clock_resync() {
    hook_event_floor = HOOK_FLOOR_FULL;
    hook_previous_countdown = hook_last_countdown;
}

void cpu_trap_hook(CpuState *) {}
