#include "state/state_session.h"

#include <cstdio>

#include "state/input_replay.h"
#include "state/rewind.h"
#include "state/state_file.h"

int32_t state_slot = 1;

namespace {

StateRequest pending;
bool rewind_held;
int32_t held_frames;
// While the key is held, a step back every this many frames: ten seconds of
// the past go by in a second.
constexpr int32_t HOLD_FRAMES_PER_STEP = 5;

void rewind_report(bool moved) {
    if (!moved) {
        std::fputs("tarn: nothing to rewind to (rewind is off or has not kept a second yet)\n",
                   stderr);
        return;
    }
    const RewindFigures f = rewind_figures();
    std::printf("Rewound to %.1f seconds (%.1f seconds kept)\n", double(f.frame_now) / 50.0,
                double(f.newest_frame - f.oldest_frame) / 50.0);
    std::fflush(stdout);
}

} // namespace

void state_slot_name(int slot, char (&name)[STATE_SLOT_NAME_SIZE]) {
    std::snprintf(name, sizeof name, "tarn-slot-%d.state", slot);
}

void state_request(StateRequest request) {
    pending = request;
}

void state_rewind_hold(bool held) {
    rewind_held = held;
}

void state_frame_end() {
    const StateRequest request = pending;
    pending = STATE_REQUEST_NONE;
    char name[STATE_SLOT_NAME_SIZE];
    state_slot_name(state_slot, name);
    switch (request) {
    case STATE_REQUEST_SAVE_SLOT:
        if (state_save_reported(name) == 0) std::printf("State saved as %s\n", name);
        std::fflush(stdout);
        break;
    case STATE_REQUEST_LOAD_SLOT:
        if (state_load_reported(name) == 0) std::printf("State loaded from %s\n", name);
        std::fflush(stdout);
        break;
    case STATE_REQUEST_REWIND_10: rewind_report(rewind_back_seconds(10)); break;
    case STATE_REQUEST_REWIND_30: rewind_report(rewind_back_seconds(30)); break;
    case STATE_REQUEST_NONE: break;
    }
    if (request == STATE_REQUEST_NONE && !rewind_held) {
        held_frames = 0;
        rewind_frame_end();
    } else if (request == STATE_REQUEST_NONE) {
        // Held: the frame just run is undone, and every few frames one more
        // second goes, so that the picture steps back and the machine stays put.
        if (held_frames++ % HOLD_FRAMES_PER_STEP == 0)
            rewind_step_back();
        else
            rewind_back_seconds(0);
    }
    input_record_frame_end(); // after all of it: a state loaded is input too
    input_replay_frame_end();
}
