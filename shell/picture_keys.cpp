/*
 * Compares the F11 and F12 levels with those of the previous scan and acts only when a key goes
 * from up to down.
 */
#include "shell/picture_keys.h"

#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/picture_numbered.h"
#include "shell/shell_state.h"

#include <SDL.h>
#include <cstdio>

namespace {

uint8_t f11_was_held;
uint8_t f12_was_held;
// Kept between presses, so the next save starts after the last number tried.
int32_t next_picture_number = 1;

} // namespace

void picture_keys_scan(const uint8_t *held) {
    const uint8_t f11 = held[SDL_SCANCODE_F11] ? 1 : 0;
    const uint8_t f12 = held[SDL_SCANCODE_F12] ? 1 : 0;
    if (f12 && !f12_was_held) {
        char name[PICTURE_NAME_SIZE];
        if (picture_numbered_save(framebuffer.pixels, &next_picture_number, name) == 0)
            printf("Picture saved as %s\n", name);
        else
            printf("Could not save the picture as %s\n", name[0] ? name : "tarn-NNNN.png");
        fflush(stdout);
    }
    if (f11 && !f11_was_held) {
        host_toggle_full_screen();
        // The window has a new size: show the picture in it at once.
        redraw_countdown = 2;
    }
    // Stored on every scan: a release must be seen before the next press counts.
    f11_was_held = f11;
    f12_was_held = f12;
}
