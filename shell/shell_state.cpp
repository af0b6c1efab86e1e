/*
 * Defines the shared frame-loop variables, which all start at zero.
 */
#include "shell/shell_state.h"

uint8_t emulator_running;
uint8_t menu_active;
int32_t redraw_countdown;
int32_t frame_sample_count;
