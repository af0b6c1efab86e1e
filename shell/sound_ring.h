// The speaker samples of the last 200 ms, appended by the main thread and
// read by the sound device's callback thread without locks.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int SOUND_RING_SIZE = 4410;
constexpr int SAMPLES_PER_FRAME = 441;

struct SoundRing {
    uint8_t samples[SOUND_RING_SIZE];
    std::atomic<int32_t> write_position; // index of the next sample
};

extern SoundRing sound_ring;

// "SOUND OFF" in the menu: the device plays silence while set. Not saved.
extern std::atomic<uint8_t> sound_muted;
// Set while tape warp runs frames unpaced: the device plays silence.
extern std::atomic<uint8_t> sound_silenced;

void sound_ring_append(uint8_t sample);
// The same sample count times over, made visible to the callback at once.
void sound_ring_append_repeated(uint8_t sample, int32_t count);
