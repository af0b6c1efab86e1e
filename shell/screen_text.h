// The emulated text screen as plain characters: what --screen-text writes and
// what --until-text looks for.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int SCREEN_TEXT_COLUMNS = 32;
constexpr int SCREEN_TEXT_ROWS = 16;
constexpr int SCREEN_TEXT_CELLS = SCREEN_TEXT_COLUMNS * SCREEN_TEXT_ROWS;

struct ScreenText {
    char cells[SCREEN_TEXT_CELLS]; // row after row, no terminator
};

// The character that a text-mode byte shows: 0x00-0x3F are "@", "A"-"Z",
// "[", "\", "]", "^" (up arrow), "_" (left arrow) and " " to "?"; 0x40-0x7F
// are the same characters in inverse video and read as the plain ones;
// semigraphics blocks (0x80-0xFF) read as " " when no quarter is lit and as
// "#" otherwise.
char screen_text_char(uint8_t code);

// Reads the screen from video memory as the renderer does. A graphics-mode
// picture holds no text: it reads as all spaces.
void screen_text_read(ScreenText *screen);

// Whether text appears on the screen read as one string of 512 characters,
// row after row (so a line that wraps onto the next row is found too).
// Lower-case letters in text match their upper-case screen characters.
bool screen_text_shows(const ScreenText *screen, const char *text);

// 16 lines of 32 characters, each ended by '\n'. 0 on success, 1 on failure.
int screen_text_write(const ScreenText *screen, FILE *out);
int screen_text_save(const ScreenText *screen, const char *path);
