/*
 * Plays a list of steps as the keyboard of the menu code and turns the Framebuffer back into text.
 * A poll moves to the next step, and key queries answer from that same step until the next poll,
 * so one pass of a menu loop sees one consistent state. Reading text back works only with the font
 * from text_font_install, whose glyphs carry their own number in their pixels. The script state is
 * global, so script_begin has to come before any steps are queued.
 */
#include "ui_script.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::vector<ScriptStep> script;
int script_overrun;
std::vector<std::vector<uint8_t>> script_captures;

namespace {

size_t script_position;
// Separates "nothing polled yet" from "at step 0", since the position is 0 in both.
bool script_started;

const ScriptStep *script_current() {
    static const ScriptStep escape_held = {{UI_KEY_ESCAPE}, UI_EVENT_NONE, false};
    static const ScriptStep released = {{}, UI_EVENT_KEYUP, false};
    if (!script_started) return &released;
    if (script_position < script.size()) return &script[script_position];
    // With 3 steps, position 3 holds Escape, 4 releases it, 5 holds it again.
    return (script_position - script.size()) % 2 == 0 ? &escape_held : &released;
}

bool scripted_key_held(int scancode) {
    const ScriptStep *step = script_current();
    return std::find(step->held.begin(), step->held.end(), scancode) != step->held.end();
}

UiEvent scripted_poll_event() {
    // The first poll enters step 0 without advancing, or that step would be skipped.
    if (script_started)
        script_position++;
    else
        script_started = true;
    if (script_position >= script.size()) {
        // Give up on a loop that never ends rather than hang the test run.
        if (++script_overrun > 10000) abort();
    }
    const ScriptStep *step = script_current();
    // The copy is taken during the poll, so it shows what the loop drew before polling.
    if (step->capture)
        script_captures.emplace_back(framebuffer.pixels,
                                     framebuffer.pixels + sizeof framebuffer.pixels);
    return step->event;
}

const UiInputSource scripted_source = {scripted_key_held, scripted_poll_event};

// Colours of normal text; a highlighted cell swaps them.
constexpr uint8_t FG = 0;
constexpr uint8_t BG = 9;

// The glyph the cell shows with the given foreground, or -1.
int cell_glyph(const uint8_t *pixels, int col, int row, uint8_t fg) {
    uint8_t bits[12];
    for (int r = 0; r < 12; r++) {
        bits[r] = 0;
        for (int p = 0; p < 8; p++)
            if (pixels[(row * 12 + r) * FRAMEBUFFER_WIDTH + col * 8 + p] == fg)
                bits[r] |= 0x80 >> p;
    }
    // A cell drawn in the opposite colours gives inverted bits, so its second row is 0x7F instead
    // of 0x80 and it is refused. An empty cell fails here too, with 0 in that row.
    if (bits[0] >= GLYPH_COUNT || bits[1] != 0x80) return -1;
    for (int r = 2; r < 12; r++)
        if (bits[r] != 0) return -1;
    return bits[0];
}

bool cell_uniform(const uint8_t *pixels, int col, int row, uint8_t colour) {
    for (int r = 0; r < 12; r++)
        for (int p = 0; p < 8; p++)
            if (pixels[(row * 12 + r) * FRAMEBUFFER_WIDTH + col * 8 + p] != colour) return false;
    return true;
}

// Glyph 1 gives 'A' and 0x30 gives '0'. A '@' drawn by the menu is glyph 0x40 and so reads back as
// '`'.
char glyph_char(int glyph) {
    if (glyph < 0x20) return static_cast<char>('@' + glyph);
    if (glyph < 0x40) return static_cast<char>(glyph);
    return '`';
}

} // namespace

void script_begin() {
    script.clear();
    script_captures.clear();
    script_position = 0;
    script_started = false;
    script_overrun = 0;
    ui_input_set_source(&scripted_source);
}

void script_end() {
    ui_input_set_source(nullptr);
}

// Zero times adds nothing, which script_walk relies on when the wanted entry is already
// highlighted.
void script_press(int scancode, int times) {
    for (int i = 0; i < times; i++) {
        script.push_back({{scancode}, UI_EVENT_NONE, false});
        script.push_back({{}, UI_EVENT_KEYUP, false});
    }
}

// No release follows, so the key goes up only if a later step leaves it out.
void script_hold(int scancode, int passes) {
    for (int i = 0; i < passes; i++) script.push_back({{scancode}, UI_EVENT_NONE, false});
}

void script_idle(int passes) {
    for (int i = 0; i < passes; i++) script.push_back({{}, UI_EVENT_NONE, false});
}

void script_capture() {
    script.push_back({{}, UI_EVENT_NONE, true});
}

void script_event(UiEvent event) {
    script.push_back({{}, event, false});
}

int script_remaining() {
    // The position is an index, so one more step than that has been polled. Past the end the
    // result is 0, as the unsigned subtraction would wrap.
    const size_t polled = script_started ? script_position + 1 : 0;
    return polled >= script.size() ? 0 : static_cast<int>(script.size() - polled);
}

void text_font_install() {
    for (int g = 0; g < GLYPH_COUNT; g++) {
        uint8_t *rows = &glyph_table.bytes[g * GLYPH_ROWS];
        std::fill(rows, rows + GLYPH_ROWS, 0);
        rows[0] = static_cast<uint8_t>(g);
        // Without this mark glyph 0 would have no pixels and look like an empty cell.
        rows[1] = 0x80;
    }
}

std::string screen_row(const uint8_t *pixels, int row) {
    std::string text;
    for (int col = 0; col < 40; col++) {
        int glyph = cell_glyph(pixels, col, row, FG);
        // Normal colours failed, so try the highlighted ones.
        if (glyph < 0) glyph = cell_glyph(pixels, col, row, BG);
        if (glyph >= 0)
            text += glyph_char(glyph);
        else if (cell_uniform(pixels, col, row, BG) || cell_uniform(pixels, col, row, FG))
            text += ' ';
        else
            text += '?';
    }
    return text;
}

std::string screen_row_highlight(const uint8_t *pixels, int row) {
    std::string marks;
    for (int col = 0; col < 40; col++) {
        const bool inverse =
            cell_glyph(pixels, col, row, BG) >= 0 || cell_uniform(pixels, col, row, FG);
        marks += inverse ? '#' : '.';
    }
    return marks;
}

std::string screen_row_trimmed(const uint8_t *pixels, int row) {
    std::string text = screen_row(pixels, row);
    // On a blank row the search returns npos, and npos + 1 wraps to 0, which erases the whole
    // text.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

ScratchDirectory::ScratchDirectory() {
    previous_ = std::filesystem::current_path().string();
    // mkdtemp writes the final name into this array, so it cannot be a constant string.
    char pattern[] = "/tmp/tarn-ui-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) {
        ADD_FAILURE() << "cannot make a scratch directory";
        return;
    }
    path_ = made;
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // Leave the directory before deleting it, or the process would be left in one that no longer
    // exists.
    std::filesystem::current_path(previous_);
    if (!path_.empty()) {
        std::error_code ignored;
        // The error_code form reports a failure without throwing, which a destructor must not do.
        std::filesystem::remove_all(path_, ignored);
    }
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *file = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}
