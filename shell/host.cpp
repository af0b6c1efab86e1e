// Placeholder: the SDL window and sound device are being written.
#include "shell/host.h"
#include <SDL.h>

int host_audio_open() { return 1; }
int host_video_open() { return 1; }
void host_present(const uint8_t *) {}
uint32_t host_ticks() { return SDL_GetTicks(); }
int host_queue_audio(const uint8_t *, int) { return -1; }
void host_shutdown() { SDL_Quit(); }
void audio_callback(void *, uint8_t *, int) {}
