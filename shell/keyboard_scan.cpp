/*
 * Runs the once-a-frame pass over host input. Pending window and drop events are taken first, then
 * SDL's key state array is turned into cleared bits in the caller's matrix rows, and the same
 * array drives the joysticks and the emulator's own keys. Key events themselves are not acted on
 * here. Closing the window and opening the menu only set shared flags, which the frame loop acts
 * on later.
 */
#include "shell/keyboard_scan.h"

#include "joystick/joystick_host.h"
#include "media/cassette.h"
#include "shell/file_drop.h"
#include "shell/host.h"
#include "shell/picture_keys.h"
#include "shell/shell_state.h"
#include "sound/sound_recording.h"
#include "state/state_keys.h"

#include <SDL.h>

namespace {

// One host key and the matrix position it pulls low; in combination_table, the position of the key
// that goes with CTRL.
struct KeyEntry {
    uint16_t scancode;
    uint8_t row;
    uint8_t mask; // the row's bit for this key
};

// Physical key positions (US layout) of the VZ keyboard.
constexpr KeyEntry key_table[] = {
    {SDL_SCANCODE_R, 0, 0x20},          {SDL_SCANCODE_Q, 0, 0x10},
    {SDL_SCANCODE_E, 0, 0x08},          {SDL_SCANCODE_W, 0, 0x02},
    {SDL_SCANCODE_T, 0, 0x01},          {SDL_SCANCODE_F, 1, 0x20},
    {SDL_SCANCODE_A, 1, 0x10},          {SDL_SCANCODE_D, 1, 0x08},
    {SDL_SCANCODE_LCTRL, 1, 0x04},      {SDL_SCANCODE_S, 1, 0x02},
    {SDL_SCANCODE_G, 1, 0x01},          {SDL_SCANCODE_V, 2, 0x20},
    {SDL_SCANCODE_Z, 2, 0x10},          {SDL_SCANCODE_C, 2, 0x08},
    {SDL_SCANCODE_LSHIFT, 2, 0x04},     {SDL_SCANCODE_X, 2, 0x02},
    {SDL_SCANCODE_B, 2, 0x01},          {SDL_SCANCODE_4, 3, 0x20},
    {SDL_SCANCODE_1, 3, 0x10},          {SDL_SCANCODE_3, 3, 0x08},
    {SDL_SCANCODE_2, 3, 0x02},          {SDL_SCANCODE_5, 3, 0x01},
    {SDL_SCANCODE_M, 4, 0x20},          {SDL_SCANCODE_SPACE, 4, 0x10},
    {SDL_SCANCODE_COMMA, 4, 0x08},      {SDL_SCANCODE_PERIOD, 4, 0x02},
    {SDL_SCANCODE_N, 4, 0x01},          {SDL_SCANCODE_7, 5, 0x20},
    {SDL_SCANCODE_0, 5, 0x10},          {SDL_SCANCODE_8, 5, 0x08},
    {SDL_SCANCODE_MINUS, 5, 0x04},      {SDL_SCANCODE_9, 5, 0x02},
    {SDL_SCANCODE_6, 5, 0x01},          {SDL_SCANCODE_U, 6, 0x20},
    {SDL_SCANCODE_P, 6, 0x10},          {SDL_SCANCODE_I, 6, 0x08},
    {SDL_SCANCODE_RETURN, 6, 0x04},     {SDL_SCANCODE_O, 6, 0x02},
    {SDL_SCANCODE_Y, 6, 0x01},          {SDL_SCANCODE_J, 7, 0x20},
    {SDL_SCANCODE_SEMICOLON, 7, 0x10},  {SDL_SCANCODE_K, 7, 0x08},
    {SDL_SCANCODE_APOSTROPHE, 7, 0x04}, {SDL_SCANCODE_L, 7, 0x02},
    {SDL_SCANCODE_H, 7, 0x01},
};

// Host keys that stand for CTRL together with a VZ key (the VZ's cursor and
// editing functions).
constexpr KeyEntry combination_table[] = {
    {SDL_SCANCODE_LEFT, 4, 0x20},   {SDL_SCANCODE_BACKSPACE, 4, 0x20},
    {SDL_SCANCODE_RIGHT, 4, 0x08},  {SDL_SCANCODE_UP, 4, 0x02},
    {SDL_SCANCODE_DOWN, 4, 0x10},   {SDL_SCANCODE_INSERT, 7, 0x02},
    {SDL_SCANCODE_DELETE, 7, 0x10}, {SDL_SCANCODE_END, 7, 0x04},
};

// Must stay the position that SDL_SCANCODE_LCTRL has in key_table, or the combinations would hold
// down some other key.
constexpr uint8_t CTRL_ROW = 1;
constexpr uint8_t CTRL_MASK = 0x04;

// Scancodes index the held array, which the header sizes by its own constant; a differing SDL
// count stops the build.
static_assert(SDL_NUM_SCANCODES == KEYBOARD_SCANCODES);

bool key_is_arrow(uint16_t scancode) {
    return scancode == SDL_SCANCODE_LEFT || scancode == SDL_SCANCODE_RIGHT ||
           scancode == SDL_SCANCODE_UP || scancode == SDL_SCANCODE_DOWN;
}

} // namespace

void keyboard_take_event() {
    SDL_Event event;
    // Dropped files come on top of the one event a frame, so that a close
    // queued behind a drop is not delayed by it.
    while (SDL_PollEvent(&event)) {
        if (file_drop_take(event)) continue;
        // A key event also ends the call here, used up without effect, since keys are read from
        // the state array.
        if (event.type != SDL_WINDOWEVENT) return;
        // frame_loop tests this between frames, so the current frame still runs to its end.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) emulator_running = 0;
        // The window lost its picture: the frame presents it again.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            host_window_damaged();
        return;
    }
}

// Bits are only ever cleared, so the rows must come in as 0xFF, as frame_step sets them. Holding A
// takes row 1 from 0xFF to 0xEF; Left takes row 1 to 0xFB and row 4 to 0xDF.
void keyboard_enter_keys(const uint8_t *held, uint8_t *key_matrix) {
    for (const KeyEntry &key : key_table)
        if (held[key.scancode]) key_matrix[key.row] &= uint8_t(~key.mask);
    // Withholds just the four arrows: Backspace, which shares Left's matrix position, keeps
    // working.
    const bool arrows_are_stick = joystick_has_arrow_keys();
    for (const KeyEntry &key : combination_table)
        if (held[key.scancode] && !(arrows_are_stick && key_is_arrow(key.scancode))) {
            key_matrix[CTRL_ROW] &= uint8_t(~CTRL_MASK);
            key_matrix[key.row] &= uint8_t(~key.mask);
        }
}

// Acts on keys being down, not on presses, so a held F1 calls cassette_play again every frame.
void keyboard_emulator_keys(const uint8_t *held) {
    if (held[SDL_SCANCODE_TAB]) menu_active = 1;
    if (held[SDL_SCANCODE_F1]) cassette_play();
    if (held[SDL_SCANCODE_F2]) cassette_record();
    if (held[SDL_SCANCODE_F3]) cassette_stop();
    picture_keys_scan(held); // F11, F12
    state_keys_scan(held);   // F5, F6, F7
    // Passed on in both states, so the callee also sees the key released.
    sound_recording_key(held[SDL_SCANCODE_F8] != 0);
}

void keyboard_scan(uint8_t *key_matrix) {
    // This points at SDL's own live array, so events polled on the next line still show up in it.
    const uint8_t *held = SDL_GetKeyboardState(nullptr);
    keyboard_take_event();
    keyboard_enter_keys(held, key_matrix);
    joystick_scan(held);
    keyboard_emulator_keys(held);
}
