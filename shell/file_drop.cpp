/*
 * Sorts drop events from the rest and hands a dropped path to the launch code.
 */
#include "shell/file_drop.h"

#include "shell/launch.h"

#include <cstdio>

bool file_drop_take(const SDL_Event &event) {
    switch (event.type) {
    case SDL_DROPFILE:
        if (event.drop.file) {
            launch_drop_file(event.drop.file);
            // SDL leaves freeing this string to the event's receiver, so it goes after the launch
            // call.
            SDL_free(event.drop.file);
        }
        return true;
    case SDL_DROPTEXT:
        // Only files are taken; text dropped from another program is not.
        SDL_free(event.drop.file);
        fprintf(stderr, "tarn: dropped text ignored (drop a file)\n");
        return true;
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return true;
    default: return false;
    }
}
