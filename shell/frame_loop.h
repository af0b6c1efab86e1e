// The main loop: one emulated frame after another until the user quits.
#pragma once
#include <cstdint>

void frame_loop();
void frame_step();

// Whether the frame's sound is heard (and recorded): not at frame rate
// MAXIMUM with a window, nor during tape warp.
bool sound_frame_heard(uint8_t frame_rate_normal, bool tape_warp);

constexpr int32_t FRAME_US = 20000;
constexpr int32_t FRAME_CARRY_LIMIT_US = 10000; // half a frame

// How many microseconds to sleep after a frame that began at t0 and whose
// work ended at t1 (host_ticks_us): the rest of its 20 ms at frame rate
// NORMAL, never at MAXIMUM. carry is how late the frames before it ended
// against their 20 ms (negative: early), so that the host's sleep latency
// and the sleep's rounding to milliseconds do not slow the average below 50
// frames a second.
uint32_t frame_pacing_delay(uint64_t t0, uint64_t t1, int32_t carry, uint8_t frame_rate_normal);

// The carry for the next frame, after one that began at t0, slept for its
// delay and ended at t2. A frame whose work alone overran (delay 0) resets
// it: an overrun is not made up for in the next frame.
int32_t frame_pacing_carry(uint64_t t0, uint64_t t2, int32_t carry, uint32_t delay);
