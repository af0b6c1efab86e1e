/*
 * Divides cycles times rate plus the carried phase by the machine's clock, giving whole samples
 * and a remainder, which ending a frame stores as the new phase while asking for a position leaves
 * the clock unchanged.
 */
#include "sound/sample_clock.h"

void sample_clock_set(SampleClock *clock, int64_t cycles_per_second, int64_t rate) {
    if (cycles_per_second <= 0 || rate <= 0) return;
    // A new machine clock keeps the fraction of a sample already made.
    if (clock->cycles_per_second > 0)
        clock->phase = clock->phase * cycles_per_second / clock->cycles_per_second;
    else
        clock->phase = 0;
    clock->cycles_per_second = cycles_per_second;
    clock->rate = rate;
}

void sample_clock_position(const SampleClock *clock, int32_t cycles, int32_t phases, int32_t *whole,
                           int32_t *phase) {
    if (cycles < 0) cycles = 0;
    const int64_t position = int64_t(cycles) * clock->rate + clock->phase;
    *whole = int32_t(position / clock->cycles_per_second);
    *phase = int32_t(position % clock->cycles_per_second * phases / clock->cycles_per_second);
}

int32_t sample_clock_end_frame(SampleClock *clock, int32_t cycles) {
    if (cycles < 0) cycles = 0;
    const int64_t position = int64_t(cycles) * clock->rate + clock->phase;
    // From phase 0, 71600 cycles at 3,579,500 a second and 44100 samples a second make 882 samples
    // and leave 441000 here.
    clock->phase = position % clock->cycles_per_second;
    return int32_t(position / clock->cycles_per_second);
}
