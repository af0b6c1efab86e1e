// Files dropped on the window (SDL's drop events).
#pragma once
#include <SDL.h>

// Takes a drop event: a dropped file goes to launch_drop_file. True for the
// drop events (begin, file, text, complete), which the caller does not count
// as its one event of the frame; false for every other event.
bool file_drop_take(const SDL_Event &event);
