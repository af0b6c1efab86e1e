// The host side of picture and sound (SDL2).
#pragma once
#include <cstdint>

int host_audio_open();
int host_video_open();
void host_present(const uint8_t *framebuffer);
// Desktop full screen on and off; the picture keeps its 4:3 shape.
void host_toggle_full_screen();
// host_present, but only when the shown rows differ from the picture last
// presented or the window lost its contents; returns whether it presented.
bool host_present_changed(const uint8_t *framebuffer);
// host_present, but only when the window lost its contents.
bool host_present_if_damaged(const uint8_t *framebuffer);
// The window was exposed or resized: its contents must be presented again.
void host_window_damaged();
uint32_t host_ticks();
// Microseconds since an arbitrary start (the frame pacing's clock).
uint64_t host_ticks_us();
void host_delay(uint32_t milliseconds);
void host_shutdown();
void audio_callback(void *user, uint8_t *stream, int length);
