#include "ui/ui_input.h"
#include <SDL.h>

namespace {

bool sdl_key_held(int scancode) {
    int count = 0;
    const Uint8 *state = SDL_GetKeyboardState(&count);
    return state && scancode >= 0 && scancode < count && state[scancode];
}

UiEvent sdl_poll_event() {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return UI_EVENT_NONE;
    if (event.type == SDL_QUIT) return UI_EVENT_QUIT;
    if (event.type == SDL_KEYUP) return UI_EVENT_KEYUP;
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
    return current_source->poll_event();
}
