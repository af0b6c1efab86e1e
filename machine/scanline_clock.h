// The machine's clock: after every instruction the budget hook turns elapsed
// processor cycles into scanlines (with the frame interrupt), the speaker's
// timing and cassette input.
#pragma once
#include <cstdint>

struct CpuState;

constexpr int CYCLES_PER_SCANLINE = 228;

struct VideoTiming {
    int32_t blank_lines;
    int32_t extra_lines;
    int32_t top_border_lines;
    int32_t active_lines;
    int32_t bottom_border_lines;
    int32_t last_display_line;
    int32_t interrupt_line;
    int32_t lines_per_frame;
};

extern VideoTiming video_timing;
extern int scanline;
extern uint8_t speaker_level;

// Hook accumulators, carried across frames and resets. The hook brings
// them up to date only when the frame interrupt falls due, a frame run ends
// or a cassette runs, so between such calls they (and scanline) lag behind
// the processor.
extern int hook_last_countdown;
extern int line_cycles;
// Cycles since the start of the current frame run's sound (the frame run's
// last call makes its samples and starts it afresh).
extern int sample_cycles;

// Makes the next hook call a full one; call it after changing the
// accumulators, scanline or timing from outside the hook, after raising the
// processor's counter other than by the frame run's own reload, or after
// starting the cassette.
void clock_resync();

// Lines are made in batches. Call clock_lines_catch_up before changing
// anything the picture shows or reading scanline while the processor runs:
// it makes what fell due up to the end of the previous instruction.
void clock_lines_catch_up();
// Sets speaker_level while the processor runs; the sound hears the change
// at the end of the previous instruction.
void clock_speaker_set(uint8_t level);
// The scanline as of the end of the previous instruction, without drawing.
int clock_scanline_now();

bool cpu_budget_quick(int32_t cycles_left);
void cpu_budget_hook(CpuState *cpu);
void cpu_trap_hook(CpuState *cpu);
