// The state keys: F5 saves the current slot, F7 loads it (each on its press),
// F6 held rewinds.
#pragma once
#include <cstdint>

void state_keys_scan(const uint8_t *held);
