// The main loop: one emulated frame after another until the user quits.
#pragma once
#include <cstdint>

void frame_loop();
void frame_step();

// Step 4 of a frame: tops the frame's sound up to 441 samples of the current
// speaker level, after the processor's run produced frame_sample_count.
void frame_top_up_sound();

// How many milliseconds to sleep after a frame that began at t0 and ended at
// t1 (host_ticks): the rest of 20 ms at frame rate NORMAL, never at MAXIMUM.
uint32_t frame_pacing_delay(uint32_t t0, uint32_t t1, uint8_t frame_rate_normal);
