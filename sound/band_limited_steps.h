// Band-limited step synthesis. The speaker only ever jumps from one level to
// another; each jump is added at its exact time as a smooth step (the
// integral of a windowed sinc), so that the output carries the square waves
// of a one-bit speaker without folding their harmonics back into the
// audible band. Between jumps further apart than STEP_TAPS samples the
// output is the level exactly.
#pragma once
#include <cstdint>

constexpr int STEP_TAPS = 32;   // output samples over which one step rises
constexpr int STEP_PHASES = 64; // positions of a step within one sample
constexpr int STEP_UNIT_SHIFT = 15;
constexpr int32_t STEP_UNIT = 1 << STEP_UNIT_SHIFT; // one level, as read out
// Samples that can be made before they are read: more than two frames at
// the highest rate.
constexpr int STEP_BUFFER_SIZE = 4096;

struct BandLimitedSteps {
    // Differences between neighbouring output samples; the output is their
    // running sum. The tail past the samples read holds steps still rising.
    int32_t differences[STEP_BUFFER_SIZE + STEP_TAPS];
    int32_t sum;   // running sum at the next sample to read
    int32_t level; // the level after the last step added
    int32_t used;  // differences from here on are all zero
};

// The step table: row p is one step of a whole unit that falls p /
// STEP_PHASES of a sample after a sample boundary, as the differences it
// adds to STEP_TAPS output samples. Each row adds up to STEP_UNIT exactly.
extern const int32_t (&step_table)[STEP_PHASES][STEP_TAPS];

// Starts empty at a constant level.
void steps_clear(BandLimitedSteps *steps, int32_t level);

// Moves the level to `level` at `sample` + `phase` / STEP_PHASES samples
// from the next sample to read. A position beyond the buffer is taken as its
// last place.
void steps_set_level(BandLimitedSteps *steps, int32_t sample, int32_t phase, int32_t level);

// Reads `count` samples (at most STEP_BUFFER_SIZE) as levels times
// STEP_UNIT; the steps still rising move up to the front. The output runs
// STEP_TAPS / 2 samples behind the steps' times.
void steps_read(BandLimitedSteps *steps, int32_t *out, int32_t count);

// No step is still rising: the output is the level, sample after sample.
inline bool steps_settled(const BandLimitedSteps *steps) {
    return steps->used == 0;
}
