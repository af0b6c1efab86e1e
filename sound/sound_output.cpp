#include "sound/sound_output.h"

#include <algorithm>
#include <cmath>

#include "shell/sound_ring.h"
#include "sound/sample_clock.h"
#include "sound/sound_recording.h"

SoundFrame sound_frame;

namespace {

BandLimitedSteps steps;
SampleClock sample_clock = {3579500, SOUND_RATE, 0};

// DC blocker: a first-order high-pass at about 20 Hz, so that a speaker
// left high or low settles at silence.
constexpr double DC_POLE = 1.0 - 2 * M_PI * 20.0 / SOUND_RATE;
double dc_last_in;
double dc_last_out;

// The ring's fill before each frame's samples, smoothed.
double ring_fill_average = SOUND_RING_TARGET;
// A sound card's clock is off by a small fraction of a per cent, and that is
// all the pacing corrects for: half a per cent of a frame at most, so that
// the machine keeps its speed whatever the device does. A device further off
// (SDL's disk driver on a starved host) overflows the ring, and the samples
// that do not fit are dropped.
constexpr int32_t PACING_LIMIT_US = 100;

} // namespace

void sound_clear(uint8_t level) {
    steps_clear(&steps, level);
    sample_clock.phase = 0;
    dc_last_in = level;
    dc_last_out = 0;
    sound_frame.count = 0;
}

void sound_speaker_change(int32_t cycles, uint8_t level) {
    int32_t whole, phase;
    sample_clock_position(&sample_clock, cycles, STEP_PHASES, &whole, &phase);
    steps_set_level(&steps, whole, phase, level);
}

int32_t sound_frame_make(int32_t cycles, int32_t cycles_per_frame) {
    int32_t count = sample_clock_end_frame(&sample_clock, cycles);
    count = std::min(count, STEP_BUFFER_SIZE);
    const bool settled = steps_settled(&steps);
    steps_read(&steps, sound_frame.levels, count);
    double in_last = dc_last_in, out_last = dc_last_out;
    // A level held since the blocker's output fell below half a step of the
    // output is silence until the next change: no filtering to do.
    const bool silent = settled && double(steps.sum) / STEP_UNIT == in_last &&
                        std::fabs(out_last) * SOUND_LEVEL_SCALE < 0.5;
    if (silent) {
        std::fill(sound_frame.samples, sound_frame.samples + count, int16_t(0));
        out_last = 0;
    }
    const int32_t filtered = silent ? 0 : count;
    for (int32_t i = 0; i < filtered; i++) {
        const double in = double(sound_frame.levels[i]) / STEP_UNIT;
        const double out = in - in_last + DC_POLE * out_last;
        in_last = in;
        out_last = out;
        const long sample = std::lround(out * SOUND_LEVEL_SCALE);
        sound_frame.samples[i] = int16_t(std::clamp(sample, -32767L, 32767L));
    }
    dc_last_in = in_last;
    dc_last_out = out_last;
    sound_frame.count = count;
    if (cycles_per_frame > 0)
        sample_clock_set(&sample_clock, int64_t(cycles_per_frame) * SOUND_FRAMES_PER_SECOND,
                         SOUND_RATE);
    return count;
}

void sound_frame_deliver(bool heard) {
    if (!heard) {
        ring_fill_average = SOUND_RING_TARGET;
        return;
    }
    if (sound_muted.load(std::memory_order_relaxed))
        std::fill(sound_frame.samples, sound_frame.samples + sound_frame.count, int16_t(0));
    if (sound_ring_device_open.load(std::memory_order_relaxed)) {
        ring_fill_average += (sound_ring_waiting() - ring_fill_average) / 16;
        sound_ring_append(sound_frame.samples, sound_frame.count);
    }
    sound_recording_write(sound_frame.samples, sound_frame.count);
}

int32_t sound_pacing_adjust_us() {
    if (!sound_ring_device_open.load(std::memory_order_relaxed)) return 0;
    // Too much waiting: the frames run ahead of the device, so they wait
    // longer. 1 sample too many lengthens the frame by 1/10 of a sample.
    const double ahead_us = (ring_fill_average - SOUND_RING_TARGET) * 1e6 / SOUND_RATE;
    const double adjust =
        std::clamp(ahead_us / 10, -double(PACING_LIMIT_US), double(PACING_LIMIT_US));
    return int32_t(std::lround(adjust));
}
