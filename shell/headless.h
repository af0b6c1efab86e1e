// Runs for scripts and tests: when the run ends (--frames, --until-text, and
// SIGINT/SIGTERM) and what is written at its end
// (--screenshot, --screen-text). --printer opens the capture at the start,
// --audio the sound recording.
// These work with a window too; --headless only leaves the window, the sound
// device and the host keyboard out.
#pragma once
#include <cstdint>

// Exit statuses.
constexpr int HEADLESS_STATUS_DONE = 0;      // quit, frames done, or the text was found
constexpr int HEADLESS_STATUS_FAILED = 1;    // a result file could not be written
constexpr int HEADLESS_STATUS_NOT_FOUND = 3; // --frames ran out before --until-text's text

// After the command line was applied, before the first frame.
void headless_start();
// Once at the end of every frame: ends the loop when the run is over.
void headless_frame_end();
// Whether frames are paced at 50 a second: without a window, only with
// --realtime; with one, as the frame-rate setting says.
uint8_t headless_paced(uint8_t frame_rate_normal);
// After the frame loop: writes the results; the exit status.
int headless_finish();

// The run's state, for tests.
struct HeadlessRun {
    int64_t frames_done;
    int exit_status;
    uint8_t audio_failed; // --audio's file could not be created
};
extern HeadlessRun headless_run;
