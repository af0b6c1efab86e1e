// Recording the sound as it is handed to the device into a WAV file:
// --audio FILE.wav for the whole run, and F8 in the window, which starts and
// stops recordings into the next free tarn-0001.wav, tarn-0002.wav, ...
#pragma once
#include <cstdint>

// Starts recording into `path` (replacing a recording that runs). Returns 0
// on success; otherwise prints why on standard error.
int sound_recording_start(const char *path);
// Stops the recording, with the header's sizes right; 0 when everything was
// written (or nothing was recording).
int sound_recording_stop();
bool sound_recording_on();
// Appends the device's samples while a recording runs.
void sound_recording_write(const int16_t *samples, int32_t count);
// The F8 key's state, once a frame: a press stops a running recording or
// starts one under the next free number.
void sound_recording_key(bool held);
