// The frame loop's flags, shared with the machine and the menu.
#pragma once
#include <cstdint>

extern uint8_t emulator_running;   // the frame loop goes on while nonzero
extern uint8_t menu_active;        // the menu is to open (Tab)
extern int32_t redraw_countdown;   // frames still to be presented
extern int32_t frame_sample_count; // samples appended during the current frame
