// The full-screen file browser of the menu's file actions.
#pragma once
#include "ui/dir_listing.h"

constexpr int BROWSER_ROWS = 16; // entries shown at once, text rows 3-18

// The key that last acted in the browser, separate from the menu's; kept between calls.
extern int browser_key_state;

// Starts in "."; walks into directories. On a pick copies the listing's path
// into dir_out (room for DIR_PATH_MAX + 1) and the name into name_out (room for
// DIR_NAME_MAX + 1) and returns true; on Escape writes neither and returns false.
bool browser_choose_file(char *dir_out, char *name_out, const char *title);
