// The samples between the frame loop and the sound device: appended once a
// frame by the main thread, played in order by the device's callback thread,
// without locks (one writer, one reader, each owning its own count).
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t SOUND_RING_SIZE = 8192; // a power of two, > 180 ms at 44.1 kHz
// The samples that should be waiting when a frame's arrive: about a frame,
// enough to bridge the device's requests and the frames' jitter. The frame
// pacing follows the device's clock to keep it there.
constexpr int32_t SOUND_RING_TARGET = 1024;
// The device's request, in samples: 10 ms.
constexpr int32_t SOUND_DEVICE_BUFFER = 441;

struct SoundRing {
    int16_t samples[SOUND_RING_SIZE];
    std::atomic<uint32_t> written; // samples ever appended (main thread)
    std::atomic<uint32_t> played;  // samples ever taken (callback thread)
};

extern SoundRing sound_ring;
// Set while a sound device is open, so that the frames fill the ring.
extern std::atomic<uint8_t> sound_ring_device_open;

// "SOUND OFF" in the menu: the device plays silence while set. Not saved.
extern std::atomic<uint8_t> sound_muted;
// Set while tape warp runs frames unpaced: the device plays silence.
extern std::atomic<uint8_t> sound_silenced;

// Samples appended but not yet taken.
int32_t sound_ring_waiting();
// Main thread: appends; what does not fit is dropped.
void sound_ring_append(const int16_t *samples, int32_t count);
// Callback thread: takes up to `count` samples in order; returns how many.
int32_t sound_ring_take(int16_t *out, int32_t count);
// Callback thread: drops everything waiting.
void sound_ring_drop_waiting();
