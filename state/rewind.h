// Rewind: the last minute or so of emulated time, kept as a keyframe every
// second. A keyframe holds the registers and references to memory pages;
// a page that did not change since the keyframe before is shared with it,
// so that a second of a game costs only the pages it wrote. The oldest
// keyframes go first once the history is longer than its length or larger
// than its memory budget.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t REWIND_FRAMES_PER_KEYFRAME = 50; // one a second
constexpr int32_t REWIND_DEFAULT_SECONDS = 60;
constexpr int32_t REWIND_MAX_SECONDS = 600;
constexpr size_t REWIND_DEFAULT_BUDGET = 64u << 20; // bytes

// How much to keep: 0 seconds switches rewind off (and frees the history).
void rewind_configure(int32_t seconds, size_t budget_bytes);
// Drops the history: after a reset or a loaded state the past is another
// machine's.
void rewind_clear();

// Once a frame, between frames: counts it and takes a keyframe when due.
void rewind_frame_end();
// Takes a keyframe of the machine now (the benchmark times this). The
// expansion's changed slots go into it over the next frames' frame ends.
void rewind_take_keyframe();
// Completes the newest keyframe at once: called before the expansion is
// changed other than by paging (a state put in place).
void rewind_keyframe_finish();

// One step back: the newest keyframe before the frame now is put in place, and every keyframe after
// it dropped. False when there is none to go back to.
bool rewind_step_back();
// Back by about `seconds`, to the keyframe nearest that time (the oldest kept
// if the history is shorter). False when there is none.
bool rewind_back_seconds(int32_t seconds);

struct RewindFigures {
    int32_t keyframes;
    int64_t oldest_frame, newest_frame; // frames counted since the history began
    int64_t frame_now;
    size_t bytes; // the history's memory: keyframes and the pages they hold
    size_t budget;
};
RewindFigures rewind_figures();
