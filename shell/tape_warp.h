// Tape warp: while the cassette plays or records, frames run as fast as the
// host allows and the speaker is silent, so that loading and saving take
// seconds instead of minutes; the chosen frame rate returns when it stops.
// --no-tape-warp keeps real time.
#pragma once

// Once a frame, before the pacing: whether this frame goes unpaced for the
// tape. Also silences the sound device while it does.
bool tape_warp_update();
