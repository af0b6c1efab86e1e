// The joystick interface's answers, kept as a table of the sixteen ports.
#include "joystick/joystick_ports.h"

JoystickInputs joystick_inputs;

namespace {

// Bits 6 and 7 read 0; a closed switch pulls its bit to 0.
constexpr uint8_t IDLE = 0x3F;
constexpr uint8_t STICK_SWITCHES =
    JOYSTICK_UP | JOYSTICK_DOWN | JOYSTICK_LEFT | JOYSTICK_RIGHT | JOYSTICK_FIRE;
constexpr uint8_t ARM_BIT = 0x10; // the arm button's groups answer on bit 4

uint8_t port_values[16];
bool table_stale = true;
uint8_t table_mode_byte; // config.joystick_mode when the table was made

uint8_t stick_group(uint8_t stick) {
    return uint8_t(IDLE & ~(stick & STICK_SWITCHES));
}

uint8_t arm_group(uint8_t stick) {
    return stick & JOYSTICK_ARM ? uint8_t(IDLE & ~ARM_BIT) : IDLE;
}

void table_build() {
    const JoystickInputs &in = joystick_inputs;
    uint8_t stick1 = in.pads[0];
    uint8_t stick2 = in.pads[1];
    if (joystick_mode() == JOYSTICK_MODE_CURSOR_KEYS) {
        stick1 = in.keys;
        stick2 = uint8_t(in.pads[0] | in.pads[1]); // either controller
    }
    for (uint8_t nibble = 0; nibble < 16; nibble++)
        port_values[nibble] = joystick_port_value(nibble, stick1, stick2);
    table_mode_byte = config.joystick_mode;
    table_stale = false;
}

} // namespace

uint8_t joystick_port_value(uint8_t nibble, uint8_t stick1, uint8_t stick2) {
    const uint8_t groups[4] = {stick_group(stick1), arm_group(stick1), stick_group(stick2),
                               arm_group(stick2)};
    uint8_t value = IDLE;
    for (int group = 0; group < 4; group++)
        if (!(nibble & (1 << group))) value &= groups[group];
    return value;
}

void joystick_inputs_changed() {
    table_stale = true;
}

uint8_t joystick_port_read(uint8_t port) {
    if (table_stale || table_mode_byte != config.joystick_mode) table_build();
    return port_values[port & 0x0F];
}
