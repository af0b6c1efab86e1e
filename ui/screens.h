// Full-screen information pages shown from the menu until Escape.
#pragma once

void screen_display_config();
void screen_about();
void screen_instructions();
// Waits for Escape to be held, then for the next key release.
void screen_wait_escape();
