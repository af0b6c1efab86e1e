/*
 * Turns video memory into one flat array of plain characters, which can then be searched or
 * written out as lines. Searching and writing work on that snapshot, so a read has to come first.
 */
#include "shell/screen_text.h"

#include "machine/latch_ports.h"
#include "media/output_file.h"
#include "video/renderer.h"

namespace {

// The characters of glyphs 0x00-0x1F; 0x20-0x3F are ASCII as they are.
constexpr char low_characters[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
// 32 glyphs plus the terminating zero, so every code below 0x20 has a character.
static_assert(sizeof low_characters == 0x20 + 1);

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

char screen_text_char(uint8_t code) {
    if (code >= 0x80) return (code & 0x0F) ? '#' : ' ';
    // Dropping bit 6 maps inverse video onto the plain glyphs: 0x41 becomes 0x01, which gives 'A'.
    code &= 0x3F;
    return code < 0x20 ? low_characters[code] : char(code);
}

void screen_text_read(ScreenText *screen) {
    if (output_latch & LATCH_GRAPHICS) {
        for (char &cell : screen->cells) cell = ' ';
        return;
    }
    const uint8_t *memory = video_memory();
    for (int i = 0; i < SCREEN_TEXT_CELLS; i++) screen->cells[i] = screen_text_char(memory[i]);
}

bool screen_text_shows(const ScreenText *screen, const char *text) {
    for (int start = 0; start < SCREEN_TEXT_CELLS; start++) {
        int i = 0;
        // The bound keeps a match inside the cells: a three-letter text tried at cell 510 stops
        // after two.
        while (text[i] != '\0' && start + i < SCREEN_TEXT_CELLS &&
               screen->cells[start + i] == fold(text[i]))
            i++;
        if (text[i] == '\0') return true;
    }
    return text[0] == '\0';
}

int screen_text_write(const ScreenText *screen, FILE *out) {
    for (int row = 0; row < SCREEN_TEXT_ROWS; row++) {
        if (fwrite(screen->cells + row * SCREEN_TEXT_COLUMNS, 1, SCREEN_TEXT_COLUMNS, out) !=
                size_t(SCREEN_TEXT_COLUMNS) ||
            fputc('\n', out) == EOF)
            return 1;
    }
    return 0;
}

int screen_text_save(const ScreenText *screen, const char *path) {
    OutputFile output;
    FILE *out = output_file_open(output, path);
    if (out == nullptr) return 1;
    const bool written = screen_text_write(screen, out) == 0;
    // The close is told whether every row was written, and its result is the function's.
    return output_file_close(output, written);
}
