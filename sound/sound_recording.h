// Recording the sound as it is handed to the device into a WAV file:
// --audio FILE.wav for the whole run, and F8 in the window, which starts and
// stops recordings into the next free tarn-0001.wav, tarn-0002.wav, ...
// The two are independent: F8 neither stops nor replaces --audio's.
#pragma once
#include <cstdint>

// Starts --audio's recording into `path` (replacing one of its own that
// runs): an existing file is replaced only when the recording stops, a pipe
// gets a stream. Returns 0 on success; otherwise prints why on standard error.
int sound_recording_start(const char *path);
// Stops both recordings, with the headers' sizes right; 0 when everything
// was written (or nothing was recording).
int sound_recording_stop();
bool sound_recording_on();
// Appends the device's samples while a recording runs.
void sound_recording_write(const int16_t *samples, int32_t count);
// The F8 key's state, once a frame: a press stops F8's running recording or
// starts one under the next free number.
void sound_recording_key(bool held);
