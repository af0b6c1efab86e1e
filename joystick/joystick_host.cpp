// Game controllers through SDL's game-controller interface, and the cursor
// keys, as the two VZ joysticks.
#include "joystick/joystick_host.h"

#include "joystick/joystick_ports.h"
#include "shell/launch_options.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace {

SDL_GameController *pads[2];
// True from a successful joystick_start until joystick_stop; while false, a scan makes no
// controller calls and reads only the keys.
bool controllers_open;
int devices_seen = -1; // SDL_NumJoysticks at the last look for new controllers

// Compares instance ids because a device index can shift when another controller comes or goes,
// while the instance id stays with its connection.
bool pad_is_open(SDL_JoystickID id) {
    for (SDL_GameController *pad : pads)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    return false;
}

// Unplugged controllers free their stick; new ones take a free stick, in
// SDL's device order (the order they were connected in).
void pads_follow_plugging() {
    // The count alone misses a swap: one controller unplugged and another plugged in between two
    // scans leaves it unchanged, so a freed stick also forces a new look.
    bool freed = false;
    for (SDL_GameController *&pad : pads)
        if (pad && !SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
            freed = true;
        }
    const int devices = SDL_NumJoysticks();
    if (devices == devices_seen && !freed) return;
    devices_seen = devices;
    for (int index = 0; index < devices; index++) {
        if (!SDL_IsGameController(index) || pad_is_open(SDL_JoystickGetDeviceInstanceID(index)))
            continue;
        // Joystick 1 is filled before joystick 2; further controllers wait until a stick is freed.
        SDL_GameController **free_slot = !pads[0] ? &pads[0] : !pads[1] ? &pads[1] : nullptr;
        if (!free_slot) return;
        *free_slot = SDL_GameControllerOpen(index);
    }
}

uint8_t pad_bits(SDL_GameController *pad) {
    struct ButtonBit {
        SDL_GameControllerButton button;
        uint8_t bit;
    };
    static constexpr ButtonBit buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, JOYSTICK_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, JOYSTICK_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, JOYSTICK_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, JOYSTICK_RIGHT},
        {SDL_CONTROLLER_BUTTON_A, JOYSTICK_FIRE}, // the south face button
        {SDL_CONTROLLER_BUTTON_B, JOYSTICK_ARM},  // the east face button
    };
    // The left stick and the D-pad are ORed together, so either one steers.
    uint8_t bits = joystick_axis_bits(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                                      SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    for (const ButtonBit &b : buttons)
        if (SDL_GameControllerGetButton(pad, b.button)) bits |= b.bit;
    return bits;
}

} // namespace

// SDL's y axis grows downwards, so a negative y is up. Both comparisons are strict: 8000 is still
// centred and 8001 is not. For example, x = 9000 and y = -12000 give RIGHT | UP, 0x09.
uint8_t joystick_axis_bits(int16_t x, int16_t y) {
    uint8_t bits = 0;
    if (y < -JOYSTICK_DEAD_ZONE) bits |= JOYSTICK_UP;
    if (y > JOYSTICK_DEAD_ZONE) bits |= JOYSTICK_DOWN;
    if (x < -JOYSTICK_DEAD_ZONE) bits |= JOYSTICK_LEFT;
    if (x > JOYSTICK_DEAD_ZONE) bits |= JOYSTICK_RIGHT;
    return bits;
}

// Scancodes name physical key positions, so the host's keyboard layout does not matter.
uint8_t joystick_key_bits(const uint8_t *held) {
    uint8_t bits = 0;
    if (held[SDL_SCANCODE_UP]) bits |= JOYSTICK_UP;
    if (held[SDL_SCANCODE_DOWN]) bits |= JOYSTICK_DOWN;
    if (held[SDL_SCANCODE_LEFT]) bits |= JOYSTICK_LEFT;
    if (held[SDL_SCANCODE_RIGHT]) bits |= JOYSTICK_RIGHT;
    if (held[SDL_SCANCODE_RCTRL]) bits |= JOYSTICK_FIRE;
    if (held[SDL_SCANCODE_RSHIFT]) bits |= JOYSTICK_ARM;
    return bits;
}

bool joystick_has_arrow_keys() {
    return joystick_mode() == JOYSTICK_MODE_CURSOR_KEYS;
}

void joystick_start() {
    // A negative option leaves the loaded setting alone. Otherwise the value goes into the
    // settings record itself, so a later config_save stores it too. This comes before the headless
    // return, so the mode applies without a window as well.
    if (launch_options.joystick >= 0) config.joystick_mode = uint8_t(launch_options.joystick);
    if (launch_options.headless || controllers_open) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0) {
        printf("SDL could not open game controllers - SDL Error: %s\n", SDL_GetError());
        return;
    }
    controllers_open = true;
    // No device count equals -1, so the first scan after a start looks for controllers even if the
    // count is the same as before a stop.
    devices_seen = -1;
}

void joystick_stop() {
    // The controllers are closed while their subsystem is still running, and the pointers are
    // cleared so that a later start finds both sticks free.
    for (SDL_GameController *&pad : pads) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (controllers_open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllers_open = false;
    // Releases every switch; the call after it marks the port table stale, so the next port read
    // no longer sees a button held at the stop.
    joystick_inputs = JoystickInputs{};
    joystick_inputs_changed();
}

void joystick_scan(const uint8_t *held) {
    // Starts from zero, so a stick without a controller reads as released. The joystick mode is
    // not consulted here: both sources are gathered, and the port table picks between them.
    JoystickInputs inputs{};
    inputs.keys = joystick_key_bits(held);
    if (controllers_open) {
        // The window's event polling leaves joystick events off, and with
        // them SDL's own updates of the controllers' state.
        SDL_GameControllerUpdate();
        pads_follow_plugging();
        for (int slot = 0; slot < 2; slot++)
            if (pads[slot]) inputs.pads[slot] = pad_bits(pads[slot]);
    }
    // The struct is three bytes without padding, so memcmp compares just the switches. Unchanged
    // input leaves the port table as it is and saves a rebuild.
    if (std::memcmp(&inputs, &joystick_inputs, sizeof inputs) == 0) return;
    joystick_inputs = inputs;
    joystick_inputs_changed();
}
