#include "shell/sound_ring.h"

#include <algorithm>
#include <cstring>

SoundRing sound_ring;
std::atomic<uint8_t> sound_muted{0};
std::atomic<uint8_t> sound_silenced{0};

void sound_ring_append(uint8_t sample) {
    // Only this thread writes the position, so a relaxed load of our own
    // value is exact; the store is what the callback thread sees.
    int32_t position = sound_ring.write_position.load(std::memory_order_relaxed);
    sound_ring.samples[position] = sample;
    position = position + 1 == SOUND_RING_SIZE ? 0 : position + 1;
    sound_ring.write_position.store(position, std::memory_order_relaxed);
}

void sound_ring_append_repeated(uint8_t sample, int32_t count) {
    int32_t position = sound_ring.write_position.load(std::memory_order_relaxed);
    while (count > 0) {
        const int32_t run = std::min(count, SOUND_RING_SIZE - position);
        std::memset(sound_ring.samples + position, sample, size_t(run));
        position = position + run == SOUND_RING_SIZE ? 0 : position + run;
        count -= run;
    }
    sound_ring.write_position.store(position, std::memory_order_relaxed);
}
