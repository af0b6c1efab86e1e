// The VZ joystick interface on ports 0x20-0x2F: two sticks, each with fire
// and a second ("arm") button, read as four input groups.
#pragma once
#include <cstdint>

#include "config/config.h"

// The settings' joystick byte.
enum JoystickMode : uint8_t {
    JOYSTICK_MODE_DISABLED = 0,    // ports 0x20-0x2F answer as without the interface
    JOYSTICK_MODE_ENABLED = 1,     // game controllers drive both sticks
    JOYSTICK_MODE_CURSOR_KEYS = 2, // the cursor keys drive stick 1, a controller stick 2
};

// Switches of one stick as the host holds them: a bit is set while held.
constexpr uint8_t JOYSTICK_UP = 0x01;
constexpr uint8_t JOYSTICK_DOWN = 0x02;
constexpr uint8_t JOYSTICK_LEFT = 0x04;
constexpr uint8_t JOYSTICK_RIGHT = 0x08;
constexpr uint8_t JOYSTICK_FIRE = 0x10;
constexpr uint8_t JOYSTICK_ARM = 0x20;

// What the host holds, by source; written by the host side once a frame,
// which then calls joystick_inputs_changed.
struct JoystickInputs {
    uint8_t pads[2]; // the first and the second game controller
    uint8_t keys;    // arrows, right Ctrl (fire), right Shift (arm)
};

extern JoystickInputs joystick_inputs;

// The mode the settings hold; a byte other than 1 or 2 counts as disabled,
// so a file from before the interface keeps the old port answers.
inline JoystickMode joystick_mode() {
    const uint8_t mode = config.joystick_mode;
    return mode == JOYSTICK_MODE_ENABLED || mode == JOYSTICK_MODE_CURSOR_KEYS
               ? JoystickMode(mode)
               : JOYSTICK_MODE_DISABLED;
}

void joystick_inputs_changed();

// A read of a port 0x20-0x2F while the interface is on. One table look-up:
// the table follows the inputs and the mode, so a mode chosen in the menu
// acts from the next read.
uint8_t joystick_port_read(uint8_t port);

// The byte read at a port whose low four bits are `nibble`: each of those
// bits that is 0 selects a group (bit 0 stick 1, bit 1 stick 1's arm
// button, bit 2 stick 2, bit 3 stick 2's arm button), and the groups
// selected are ANDed. Idle, and with no group selected, 0x3F.
uint8_t joystick_port_value(uint8_t nibble, uint8_t stick1, uint8_t stick2);
