// Tape warp: while the cassette plays or records, frames run as fast as the
// host allows and the speaker is silent, so that loading and saving take
// seconds instead of minutes; the chosen frame rate returns when it stops.
// --no-tape-warp keeps real time.
#pragma once

#include <cstdint>

// Once a frame, before the pacing: whether this frame goes unpaced for the
// tape. Also silences the sound device while it does. A frame in which the
// user holds a key of the machine keeps its pace: typed at many frames to
// the key, CSAVE after F2 would reach the ROM as a burst of repeats.
bool tape_warp_update(bool keys_held);

// Whether a key of the machine is held in these keyboard rows.
bool tape_warp_keys_held(const uint8_t *key_rows);
