// The speaker's way to the host: level changes at their cycle, band-limited
// samples at the device's rate made once per frame run, a DC blocker, 16-bit
// samples, then the device's ring and the recording.
#pragma once
#include <cstdint>

#include "sound/band_limited_steps.h"

// 44,100 samples a second: 882 to a frame of 20 ms, and a band wide enough
// that the band-limiting leaves the audible harmonics of the speaker's
// square waves alone.
constexpr int32_t SOUND_RATE = 44100;
constexpr int32_t SOUND_FRAMES_PER_SECOND = 50;
// 16-bit output for one step of the speaker's level (0-255): a full swing is
// about three quarters of the range, leaving headroom for the band-limited
// edges' overshoot and for the DC blocker's swing.
constexpr int32_t SOUND_LEVEL_SCALE = 96;

// One frame run's sound.
struct SoundFrame {
    int32_t levels[STEP_BUFFER_SIZE];  // the band-limited level, times STEP_UNIT
    int16_t samples[STEP_BUFFER_SIZE]; // DC-blocked 16-bit output
    int32_t count;
};
extern SoundFrame sound_frame;

// Starts the synthesis afresh at a constant level, for a new run and tests.
void sound_clear(uint8_t level);

// The speaker moves to `level` at `cycles` after the start of the frame's
// sound. Called on every change, so it is kept short.
void sound_speaker_change(int32_t cycles, uint8_t level);

// Ends the frame's sound after `cycles`: makes sound_frame and returns its
// sample count. `cycles_per_frame` sets the machine clock for the next frame.
int32_t sound_frame_make(int32_t cycles, int32_t cycles_per_frame);

// Hands sound_frame to the sound device's ring and to the recording, when
// the frame is heard (not at frame rate MAXIMUM nor during tape warp): the
// samples of a frame not heard are dropped, so none is stale when sound
// resumes.
void sound_frame_deliver(bool heard);

// Microseconds to add to the next frame's 20 ms so that the device's ring
// stays near its target: the frames follow the sound device's clock.
int32_t sound_pacing_adjust_us();
