// The keyboard as the menus see it: held keys and one event per pass.
// Goes to SDL unless a test installs a scripted source.
#pragma once

constexpr int UI_KEY_RETURN = 40; // SDL scancodes
constexpr int UI_KEY_ESCAPE = 41;
constexpr int UI_KEY_DOWN = 81;
constexpr int UI_KEY_UP = 82;

enum UiEvent { UI_EVENT_NONE, UI_EVENT_QUIT, UI_EVENT_KEYUP, UI_EVENT_OTHER };

struct UiInputSource {
    bool (*key_held)(int scancode);
    UiEvent (*poll_event)();
};

// nullptr restores SDL.
void ui_input_set_source(const UiInputSource *source);

bool ui_key_held(int scancode);
UiEvent ui_poll_event();
