// The typist: text typed into the machine through its keyboard matrix, one
// key press a few frames long at a time, so that any ROM that scans the
// matrix reads it as if a person typed.
//
// Each character becomes the VZ key that carries it, with the VZ's SHIFT
// where the key's legend has the character shifted. Lower case is typed as
// upper case, a newline (LF, CR or CR LF) is RETURN and a tab a space.
// Characters that the keyboard cannot type are skipped; when the text ends
// one line on standard error says how many and which came first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Where a character is on the VZ keyboard.
struct TypistKey {
    uint8_t row;   // matrix row 0-7
    uint8_t mask;  // the row's bit for the key
    uint8_t shift; // nonzero: SHIFT is held with it
};

// The key for one byte of text; false when the keyboard cannot type it.
// '\n' and '\r' both give RETURN.
bool typist_key_for(char c, TypistKey *key);

// Frame counts of a key press. Measured against the free ROM (which sees a
// key within a frame of its press and a line stored within a few frames),
// with a wide margin for ROMs that scan more slowly.
struct TypistTiming {
    int hold_frames;            // a key held down
    int release_frames;         // no key, so that a doubled letter is seen twice
    int return_frames;          // the pause after RETURN ...
    int return_chars_per_frame; // ... plus a frame for this many characters of the line
};

// One table; the tests measure against it.
extern TypistTiming typist_timing;

// The pause after a RETURN that ended a line of `line_chars` characters.
int typist_return_frames(int line_chars);

// Queues text to type after what is being typed. The text is copied.
void typist_append(const char *text, size_t length);
void typist_append(const std::string &text);
// Stops typing at once, dropping what is left (after the report of skipped
// characters, if any).
void typist_stop();
// True while there is text left, a key in its press or the pause after it.
bool typist_busy();
// True while keys are left to press (or one is down): not in the last pause.
bool typist_typing();

// Once a frame, after the host keyboard has been entered: clears the bits of
// the key being typed, if any. Real keys already in the matrix stay held.
// `keyboard_polled` tells whether the machine scanned the whole keyboard over
// and over in the frame just run, as a ROM waiting for a key does: after a
// RETURN the next line waits (past the pause) until it has done so for
// TYPIST_POLLED_FRAMES frames in a row, however long the command took (a
// loop, a disk word run with interrupts off). A caller that does not watch
// the machine leaves it true and gets the pause alone.
void typist_frame(uint8_t *key_matrix, bool keyboard_polled = true);
constexpr int TYPIST_POLLED_FRAMES = 2;

// Whether a frame's keyboard reads (how many, and the rows they selected
// between them, bit n for row n) show the ROM waiting for a key: many reads
// that cover every row. A BASIC program's BREAK check reads a row or two.
constexpr uint32_t TYPIST_POLLING_READS = 16;
bool typist_keyboard_polled(uint32_t reads, uint8_t rows);

// At the end of a run: one line on standard error when text is left that
// was never typed (the machine did not come back to read the keyboard).
void typist_report_untyped();

// "\n" in a command-line text stands for RETURN and "\\" for a backslash.
std::string typist_unescape(const char *text);

// Counts since the typist was last idle, for the report and the tests.
struct TypistCounts {
    uint32_t typed;   // keys pressed
    uint32_t skipped; // characters that could not be typed
    char first_skipped[5];
};

const TypistCounts &typist_counts();
