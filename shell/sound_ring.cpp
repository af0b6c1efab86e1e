/*
 * Passes samples between two threads through a fixed array and two running counts. Each side
 * copies its samples before it publishes its own count, and the difference between the counts is
 * what waits.
 */
#include "shell/sound_ring.h"

#include <algorithm>
#include <cstring>

SoundRing sound_ring;
std::atomic<uint8_t> sound_ring_device_open{0};
std::atomic<uint8_t> sound_muted{0};
std::atomic<uint8_t> sound_silenced{0};

namespace {

// Turns a running count into an index; the size divides 2^32, so indexes stay continuous when a
// count wraps.
constexpr uint32_t MASK = SOUND_RING_SIZE - 1;

// Copies count samples between the ring at `start` and a flat array.
void ring_copy_in(uint32_t start, const int16_t *from, int32_t count) {
    // With a masked start of 8190 and a count of 5, two samples go at the end and three at the
    // front.
    const int32_t first = std::min<int32_t>(count, SOUND_RING_SIZE - int32_t(start & MASK));
    std::memcpy(sound_ring.samples + (start & MASK), from, size_t(first) * 2);
    std::memcpy(sound_ring.samples, from + first, size_t(count - first) * 2);
}

void ring_copy_out(uint32_t start, int16_t *to, int32_t count) {
    const int32_t first = std::min<int32_t>(count, SOUND_RING_SIZE - int32_t(start & MASK));
    std::memcpy(to, sound_ring.samples + (start & MASK), size_t(first) * 2);
    std::memcpy(to + first, sound_ring.samples, size_t(count - first) * 2);
}

} // namespace

int32_t sound_ring_waiting() {
    const uint32_t written = sound_ring.written.load(std::memory_order_acquire);
    const uint32_t played = sound_ring.played.load(std::memory_order_acquire);
    // Unsigned subtraction stays right across a wrap: 2 - 0xFFFFFFFE is 4.
    return int32_t(written - played);
}

void sound_ring_append(const int16_t *samples, int32_t count) {
    const uint32_t written = sound_ring.written.load(std::memory_order_relaxed);
    const int32_t free = SOUND_RING_SIZE - sound_ring_waiting();
    count = std::clamp(count, 0, free);
    ring_copy_in(written, samples, count);
    // Release: the samples are in place before the reader sees the count.
    sound_ring.written.store(written + uint32_t(count), std::memory_order_release);
}

int32_t sound_ring_take(int16_t *out, int32_t count) {
    const uint32_t played = sound_ring.played.load(std::memory_order_relaxed);
    // When fewer samples wait than were asked for, the rest of out is left untouched.
    count = std::clamp(count, 0, sound_ring_waiting());
    ring_copy_out(played, out, count);
    sound_ring.played.store(played + uint32_t(count), std::memory_order_release);
    return count;
}

void sound_ring_drop_waiting() {
    // Moving the played count up to the written one empties the ring; the samples themselves stay.
    sound_ring.played.store(sound_ring.written.load(std::memory_order_acquire),
                            std::memory_order_release);
}
