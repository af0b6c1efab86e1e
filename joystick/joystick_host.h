// Host game controllers and the cursor keys into the joystick inputs, once
// a frame with the keyboard scan. Controllers are polled, not followed by
// their events: the menus drop events, and a release lost there would
// leave a switch held.
#pragma once
#include <cstdint>

// A stick or trigger nearer the middle than this counts as centred.
constexpr int16_t JOYSTICK_DEAD_ZONE = 8000;

// After config_load: applies --joystick, and (with a window) opens SDL's
// game-controller support. A failure is printed and leaves the controllers
// out; the cursor keys still work.
void joystick_start();
// Closes the controllers and SDL's game-controller support.
void joystick_stop();

// held: the host key state by SDL scancode. Follows controllers plugged in
// and out (the first one connected is joystick 1, the second joystick 2;
// a stick keeps its controller while another comes or goes), reads them and
// the keys, and updates joystick_inputs when anything changed.
void joystick_scan(const uint8_t *held);

// The parts of a scan.
uint8_t joystick_axis_bits(int16_t x, int16_t y); // left stick, dead zone applied
uint8_t joystick_key_bits(const uint8_t *held);   // arrows, right Ctrl, right Shift

// In CURSOR KEYS mode the arrows are joystick 1 and not the VZ's cursor keys.
bool joystick_has_arrow_keys();
