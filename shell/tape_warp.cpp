#include "shell/tape_warp.h"

#include "media/cassette.h"
#include "shell/launch_options.h"
#include "shell/sound_ring.h"

bool tape_warp_update() {
    const bool warp = launch_options.tape_warp && (cassette_playing || cassette_recording);
    // Many frames of tape signal a second would only be noise.
    sound_silenced.store(warp, std::memory_order_relaxed);
    return warp;
}
