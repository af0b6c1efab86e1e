// The output's sample clock, counted in the machine's cycles: the step from
// cycles to samples is a fraction (44100 samples against 3,579,500 cycles a
// second), kept exactly as a numerator over the machine's clock and carried
// from frame to frame, so that no sample is ever padded or dropped and a
// frame of exactly one frame's cycles makes rate / 50 samples on average.
#pragma once
#include <cstdint>

struct SampleClock {
    int64_t cycles_per_second; // the machine's clock
    int64_t rate;              // samples a second
    // How far the next sample to make has come, in 1 / cycles_per_second
    // of a sample, 0 ... cycles_per_second - 1.
    int64_t phase;
};

void sample_clock_set(SampleClock *clock, int64_t cycles_per_second, int64_t rate);

// Where `cycles` after the start of the frame falls, in samples from the
// frame's first sample to make: the whole samples and the phase within the
// next one, in 1 / phases of a sample.
void sample_clock_position(const SampleClock *clock, int32_t cycles, int32_t phases, int32_t *whole,
                           int32_t *phase);

// Ends a frame of `cycles`: the number of samples it completes; the rest of
// a sample carries into the next frame.
int32_t sample_clock_end_frame(SampleClock *clock, int32_t cycles);
