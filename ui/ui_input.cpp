/*
 * Routes key and event queries to the current source, SDL by default. SDL refreshes its key array
 * while it pumps events, so a loop must keep polling for ui_key_held to change.
 */
#include "ui/ui_input.h"
#include "shell/host.h"
#include "shell/quit.h"
#include <SDL.h>

bool ui_close_seen;

namespace {

constexpr int UI_WAIT_MS = 20; // a frame: nothing on screen moves faster

bool sdl_key_held(int scancode) {
    int count = 0;
    const Uint8 *state = SDL_GetKeyboardState(&count);
    // A scancode outside SDL's array counts as not held.
    return state && scancode >= 0 && scancode < count && state[scancode];
}

UiEvent sdl_poll_event() {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, UI_WAIT_MS)) return UI_EVENT_NONE;
    if (event.type == SDL_QUIT) return UI_EVENT_QUIT;
    if (event.type == SDL_KEYUP) return UI_EVENT_KEYUP;
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return UI_EVENT_CLOSE;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            host_window_damaged();
    }
    return UI_EVENT_OTHER;
}

const UiInputSource sdl_source = {sdl_key_held, sdl_poll_event};
const UiInputSource *current_source = &sdl_source;

} // namespace

void ui_input_set_source(const UiInputSource *source) {
    current_source = source ? source : &sdl_source;
}

bool ui_key_held(int scancode) {
    return current_source->key_held(scancode);
}

UiEvent ui_poll_event() {
    // A pending quit signal wins without asking the source, so it is reported again on later
    // calls.
    const UiEvent event = quit_signal ? UI_EVENT_CLOSE : current_source->poll_event();
    // Stays set until menu_run clears it at its next start.
    if (event == UI_EVENT_CLOSE) ui_close_seen = true;
    return event;
}
