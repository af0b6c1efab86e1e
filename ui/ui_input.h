// The keyboard as the menus see it: held keys and one event per pass.
// Goes to SDL unless a test installs a scripted source. The SDL source waits
// up to a frame for its event, so that an open menu does not spin.
#pragma once

constexpr int UI_KEY_RETURN = 40; // SDL scancodes
constexpr int UI_KEY_ESCAPE = 41;
constexpr int UI_KEY_DOWN = 81;
constexpr int UI_KEY_UP = 82;

// UI_EVENT_CLOSE: the window was closed, or a signal asked the program to
// end; the menus, the browser and the screens leave, and so does the program.
enum UiEvent { UI_EVENT_NONE, UI_EVENT_QUIT, UI_EVENT_KEYUP, UI_EVENT_OTHER, UI_EVENT_CLOSE };

struct UiInputSource {
    bool (*key_held)(int scancode);
    UiEvent (*poll_event)();
};

// nullptr restores SDL.
void ui_input_set_source(const UiInputSource *source);

bool ui_key_held(int scancode);
UiEvent ui_poll_event();

// Set by ui_poll_event when it hands out UI_EVENT_CLOSE, so that a loop
// learns of a close taken inside a screen or the browser that it called.
extern bool ui_close_seen;
