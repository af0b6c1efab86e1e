// States and rewind as the user reaches them: the slots, the keys' and the
// menu's requests, carried out between two frames.
#pragma once
#include <cstdint>

constexpr int STATE_SLOTS = 9;
constexpr int STATE_SLOT_NAME_SIZE = 32;

extern int32_t state_slot; // the current slot, 1-9

// "tarn-slot-N.state", in the working folder.
void state_slot_name(int slot, char (&name)[STATE_SLOT_NAME_SIZE]);

enum StateRequest : uint8_t {
    STATE_REQUEST_NONE,
    STATE_REQUEST_SAVE_SLOT,
    STATE_REQUEST_LOAD_SLOT,
    STATE_REQUEST_REWIND_10,
    STATE_REQUEST_REWIND_30,
};
void state_request(StateRequest request);
// Set each frame by the rewind key: held, the machine steps back.
void state_rewind_hold(bool held);

// Once a frame, after the frame's input is in: carries out a request, steps
// back while rewind is held, and otherwise lets rewind take its keyframes.
void state_frame_end();
