// Turns the processor's cycle count into scanlines, the frame interrupt,
// speaker samples and cassette input.
#include "machine/scanline_clock.h"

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

// Kept out of line: the hook's common case is only the accumulation.
[[gnu::noinline]] void scanlines_advance(CpuState *cpu) {
    do {
        video_render_line();
        if (++scanline == video_timing.lines_per_frame) scanline = 0;
        if (scanline == video_timing.interrupt_line) cpu_interrupt(cpu, 0);
        line_cycles -= CYCLES_PER_SCANLINE;
    } while (line_cycles > CYCLES_PER_SCANLINE);
}

[[gnu::noinline]] void samples_append() {
    do {
        sound_ring_append(speaker_level);
        sample_cycles -= CYCLES_PER_SAMPLE;
        frame_sample_count += 1;
    } while (sample_cycles > CYCLES_PER_SAMPLE);
}

} // namespace

void cpu_budget_hook(CpuState *cpu) {
    int countdown = cpu->cycles_left;
    // A higher counter than last time means the frame run reloaded it.
    if (countdown > hook_last_countdown) hook_last_countdown += cpu->cycles_per_frame;
    int elapsed = hook_last_countdown - countdown;
    line_cycles += elapsed;
    sample_cycles += elapsed;
    if (line_cycles > CYCLES_PER_SCANLINE) scanlines_advance(cpu);
    if ((cassette_playing | cassette_recording) && config.cassette_audio)
        speaker_level = cassette_level > 128 ? 255 : 0;
    if (sample_cycles > CYCLES_PER_SAMPLE) samples_append();
    if (cassette_playing) cassette_tick(elapsed);
    hook_last_countdown = countdown;
}

void cpu_trap_hook(CpuState *) {}
