// Turns the processor's cycle count into scanlines, the frame interrupt,
// the timing of the speaker's changes and cassette input.
//
// The hook works lazily. Most calls only check that the counter has not
// reached the next event and return; a full call, which brings everything up to date, comes when
// the frame interrupt falls due, when the frame run ends, after a reload of
// the counter and on every call while a cassette runs. In between, lines are
// made in batches, just before anything they depend on changes
// (the latch, video memory, the graphics register) or anything that reads
// them looks (the field-sync bit): each batch covers what fell due up to the
// end of the previous instruction, with the state that instruction left, so
// the result is the same as working on every call. The speaker needs no
// batches: each change of its level is handed to the sound at its own cycle,
// and the frame run's samples are made when it ends.
#include "machine/scanline_clock.h"

#include <algorithm>
#include <cstdint>

#include "config/config.h"
#include "machine/memory.h"
#include "media/cassette.h"
#include "shell/shell_state.h"
#include "sound/sound_output.h"
#include "video/renderer.h"
#include "z80/cpu.h"

VideoTiming video_timing;
int scanline;
uint8_t speaker_level;
int hook_last_countdown;
int line_cycles;
int sample_cycles;

namespace {

// The next call is full once the counter is down to this: when the frame
// interrupt falls due or the frame run ends. INT32_MAX makes the next call
// full. It is never below -1, so that a counter above it is not below zero.
// A counter is raised from outside only by the frame run's reload (after a
// full call that ended the run, which leaves INT32_MAX here) or with
// clock_resync after it.
int32_t hook_event_floor = INT32_MAX;
// The counter at the end of the previous call, full or not: where the
// instruction now running started.
int32_t hook_previous_countdown;
// Set while a full call works through its instruction. The accumulators are
// then exact, so a write made meanwhile (the push of an accepted interrupt)
// must not catch up on cycles that the call has already counted.
bool hook_in_full_call;
// Where the instruction of the full call now running began, in the sound's
// cycles.
int hook_full_call_sound_time;

// The lines that fall due within the given gathered cycles: one for each
// whole line past the first 228 cycles, and at least one.
int lines_due(int gathered) {
    return std::max(1, (gathered - 1) / CYCLES_PER_SCANLINE);
}

// How many lines from scanline on can be drawn as one run: up to the wrap
// of the line count and, if it comes first, the interrupt line.
int lines_in_run(int due, bool to_interrupt) {
    int run = due;
    if (scanline < video_timing.lines_per_frame)
        run = std::min(run, video_timing.lines_per_frame - scanline);
    if (to_interrupt && video_timing.interrupt_line > scanline)
        run = std::min(run, video_timing.interrupt_line - scanline);
    return run;
}

// Draws the lines that fall due within the given gathered cycles. Nothing
// the picture shows changes between two line events but the interrupt, so
// the lines up to it (or to the wrap) are drawn as one run.
[[gnu::noinline]] void scanlines_advance(CpuState *cpu, int gathered) {
    for (int due = lines_due(gathered); due > 0;) {
        const int run = lines_in_run(due, true);
        video_render_lines(scanline, run);
        scanline += run;
        line_cycles -= (run - 1) * CYCLES_PER_SCANLINE;
        due -= run;
        if (scanline == video_timing.lines_per_frame) scanline = 0;
        if (scanline == video_timing.interrupt_line) {
            // A watchpoint sees the push of the return address too.
            if (memory_watched())
                cpu_interrupt_watched(cpu, 0);
            else
                cpu_interrupt(cpu, 0);
        }
        line_cycles -= CYCLES_PER_SCANLINE;
    }
}

// The same for a batch between full calls, which never reaches the
// interrupt line: the full call comes first. It leaves the processor alone,
// so the memory map can call it in the middle of an instruction.
[[gnu::noinline]] void lines_draw_before_interrupt(int gathered) {
    for (int due = lines_due(gathered); due > 0;) {
        const int run = lines_in_run(due, false);
        video_render_lines(scanline, run);
        scanline += run;
        line_cycles -= run * CYCLES_PER_SCANLINE;
        due -= run;
        if (scanline == video_timing.lines_per_frame) scanline = 0;
    }
}

// Cycles gathered up to the end of the previous instruction, on top of an
// accumulator that counts from the last full call.
int gathered_before_this_instruction(int accumulator) {
    return accumulator + std::max(0, hook_last_countdown - hook_previous_countdown);
}

// Line events from now until scanline becomes interrupt_line.
int lines_until_interrupt() {
    const int lines = video_timing.lines_per_frame;
    if (lines <= 0) return 1;
    const int to_go = (video_timing.interrupt_line - scanline - 1) % lines;
    return (to_go < 0 ? to_go + lines : to_go) + 1;
}

// Everything since the last full call, then where the next one falls.
[[gnu::noinline]] void hook_catch_up(CpuState *cpu, int countdown) {
    // A level change made during this call (the push of an accepted
    // interrupt into the latch, the cassette audio) takes effect where this
    // instruction began, as one made by the instruction itself does.
    hook_full_call_sound_time = gathered_before_this_instruction(sample_cycles);
    int last = hook_last_countdown;
    // A higher counter than last time means the frame run reloaded it.
    if (countdown > last) last += cpu->cycles_per_frame;
    int elapsed = last - countdown;
    line_cycles += elapsed;
    sample_cycles += elapsed;
    hook_in_full_call = true;
    if (line_cycles > CYCLES_PER_SCANLINE) scanlines_advance(cpu, line_cycles);
    hook_in_full_call = false;
    const bool cassette_running = cassette_playing | cassette_recording;
    if (cassette_running && config.cassette_audio) {
        const uint8_t level = cassette_level > 128 ? 255 : 0;
        if (level != speaker_level) sound_speaker_change(hook_full_call_sound_time, level);
        speaker_level = level;
    }
    if (cassette_playing) cassette_tick(elapsed);
    hook_last_countdown = countdown;
    hook_previous_countdown = countdown;
    // The frame run ends with this instruction: its sound is made.
    if (countdown < 0) {
        frame_sample_count = sound_frame_make(sample_cycles, cpu->cycles_per_frame);
        sample_cycles = 0;
    }
    // A counter below zero ends the frame run: the call after it (after the
    // reload) is full anyway, and so is every call while a cassette runs.
    uint32_t limit = 0;
    if (countdown >= 0 && !cassette_running) {
        // The first line event comes once more than 228 cycles have gathered.
        const int64_t until_event = int64_t(CYCLES_PER_SCANLINE + 1 - line_cycles) +
                                    int64_t(lines_until_interrupt() - 1) * CYCLES_PER_SCANLINE;
        // The last instruction of a frame run makes a full call too, so that
        // everything due is done when the run returns.
        limit = static_cast<uint32_t>(std::clamp<int64_t>(until_event, 0, int64_t(countdown) + 1));
    }
    // limit is at most countdown + 1: the floor is never below -1.
    hook_event_floor = limit == 0 ? INT32_MAX : countdown - int32_t(limit);
}

} // namespace

bool cpu_budget_quick(int32_t countdown) {
    if (__builtin_expect(countdown > hook_event_floor, 1)) {
        hook_previous_countdown = countdown;
        // The floor is never below -1, so a counter above it is not below
        // zero: the frame run's own test of the counter is left to the full
        // calls.
        if (countdown < 0) __builtin_unreachable();
        return true;
    }
    return false;
}

void cpu_budget_hook(CpuState *cpu) {
    const int countdown = cpu->cycles_left;
    if (cpu_budget_quick(countdown)) return;
    hook_catch_up(cpu, countdown);
}

void clock_lines_catch_up() {
    if (hook_in_full_call) return;
    int gathered = gathered_before_this_instruction(line_cycles);
    if (gathered > CYCLES_PER_SCANLINE) lines_draw_before_interrupt(gathered);
}

int clock_scanline_now() {
    if (hook_in_full_call) return scanline;
    int gathered = gathered_before_this_instruction(line_cycles);
    if (gathered <= CYCLES_PER_SCANLINE) return scanline;
    const int lines = video_timing.lines_per_frame;
    const int due = (gathered - 1) / CYCLES_PER_SCANLINE;
    return lines > 0 ? (scanline + due) % lines : scanline + due;
}

void clock_speaker_set(uint8_t level) {
    if (level == speaker_level) return;
    const int time = hook_in_full_call ? hook_full_call_sound_time
                                       : gathered_before_this_instruction(sample_cycles);
    sound_speaker_change(time, level);
    speaker_level = level;
}

void clock_resync() {
    hook_event_floor = INT32_MAX;
    hook_previous_countdown = hook_last_countdown;
}

void cpu_trap_hook(CpuState *) {}
