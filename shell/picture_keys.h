// The window's own keys for pictures: F12 saves the picture as the next
// numbered PNG, F11 turns desktop full screen on and off. Each acts once per
// press, however many frames the key is held.
#pragma once
#include <cstdint>

// held: the host key state by SDL scancode, as the keyboard scan reads it.
void picture_keys_scan(const uint8_t *held);
