// The host keyboard into the KeyMatrix, once a frame; the window events (close,
// and expose or resize, after which the picture is presented again);
// the emulator's own keys (Tab menu, F1 play, F2 record, F3 stop); and the
// joysticks' host inputs (joystick/joystick_host.h).
#pragma once
#include <cstdint>

// held: the host key state indexed by SDL scancode (SDL_GetKeyboardState),
// at least KEYBOARD_SCANCODES entries, nonzero for a held key.
constexpr int KEYBOARD_SCANCODES = 512;

void keyboard_scan(uint8_t *key_matrix);

// The parts of the scan, in its order.
void keyboard_take_event();                                         // window close
void keyboard_enter_keys(const uint8_t *held, uint8_t *key_matrix); // key and combination tables
void keyboard_emulator_keys(const uint8_t *held);                   // Tab, F1, F2, F3
