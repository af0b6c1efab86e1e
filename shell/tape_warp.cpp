#include "shell/tape_warp.h"

#include "media/cassette.h"
#include "shell/launch_options.h"
#include "shell/sound_ring.h"

bool tape_warp_update(bool keys_held) {
    const bool warp =
        launch_options.tape_warp && (cassette_playing || cassette_recording) && !keys_held;
    // Many frames of tape signal a second would only be noise.
    sound_silenced.store(warp, std::memory_order_relaxed);
    return warp;
}

bool tape_warp_keys_held(const uint8_t *key_rows) {
    uint8_t all = 0xFF;
    for (int row = 0; row < 8; row++) all &= key_rows[row];
    return (all & 0x3F) != 0x3F;
}
