// Input recordings and their replays: what reaches the machine from outside,
// frame by frame, so that a run can be repeated exactly.
//
// A recording starts with the whole machine's state (power-on after the
// options, or the state it began from), then holds, for each frame at whose
// end it changed, the keyboard matrix as the next frame sees it (the window's
// keys, the typist, --type, pastes all end there) and the joysticks. Anything
// else that changes the machine from outside between two frames (a file
// loaded or dropped, a tape or disk action, a state loaded, rewind) is
// recorded as the whole state after it. Every second a digest of the machine
// lets a replay find the frame where it first differs.
#pragma once
#include <cstdint>

// Starts recording into `path` (written beside and renamed at the end), with
// the machine as it is now as the start. 0 when it can be written.
int input_record_start(const char *path);
// Right after the frame's processor run, before anything from outside.
void input_record_frame_ran();
// At the frame's end: what came from outside during it.
void input_record_frame_end();
// Writes the recording; 0 when written (one line on standard error if not).
int input_record_finish();

// Reads a recording and puts its start in place. 0 when it can be replayed;
// otherwise one line on standard error says why (a different ROM, a damaged
// or newer file) and the machine is as it was.
int input_replay_start(const char *path);
// At the frame's end: the recorded input for the next frame, and the check.
void input_replay_frame_end();
// Frames the recording holds (the replay ends there without --frames).
int64_t input_replay_frames();
bool input_replay_active();
// Set once a replay differed from its recording.
bool input_replay_diverged();
