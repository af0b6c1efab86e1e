/*
 * Compares F5 and F7 with the scan before, so that a key kept down makes one request, while F6 is
 * passed on as it stands at every scan.
 */
#include "state/state_keys.h"

#include <SDL.h>

#include "state/state_session.h"

namespace {

uint8_t f5_was_held;
uint8_t f7_was_held;

} // namespace

void state_keys_scan(const uint8_t *held) {
    const uint8_t f5 = held[SDL_SCANCODE_F5] ? 1 : 0;
    const uint8_t f7 = held[SDL_SCANCODE_F7] ? 1 : 0;
    if (f5 && !f5_was_held) state_request(STATE_REQUEST_SAVE_SLOT);
    if (f7 && !f7_was_held) state_request(STATE_REQUEST_LOAD_SLOT);
    state_rewind_hold(held[SDL_SCANCODE_F6] != 0);
    f5_was_held = f5;
    f7_was_held = f7;
}
