// Drives the menus in tests: a scripted keyboard behind the ui input seam,
// the Framebuffer read back as text, and a scratch working directory.
#pragma once
#include "ui/ui_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One pass of a menu loop: the keys held while it runs and the event it polls.
struct ScriptStep {
    std::vector<int> held;
    UiEvent event;
    bool capture; // keep a copy of the Framebuffer as it was when this step was polled
};

// The script the scripted source plays, one step per poll. Once it runs out the
// source alternates "Escape held" and "all released" so that every loop ends;
// script_overrun counts those extra polls.
extern std::vector<ScriptStep> script;
extern int script_overrun;
extern std::vector<std::vector<uint8_t>> script_captures;

void script_begin(); // clears the script and installs the scripted source
void script_end();   // restores SDL
// A press and release of one key: two passes.
void script_press(int scancode, int times = 1);
void script_hold(int scancode, int passes);
void script_idle(int passes = 1);
void script_capture();
void script_event(UiEvent event);
// Steps that no poll has reached yet.
int script_remaining();

// Glyphs that the reader can tell apart: glyph g has g in its first pixel row
// and only bit 7 in the second; the others are empty.
void text_font_install();

// The 40 cells of a text row, decoded: letters, digits and signs; ' ' for an
// empty cell; '?' for a cell that matches no glyph. Semigraphics show as '`'.
std::string screen_row(const uint8_t *pixels, int row);
// '#' for each highlighted cell (green ground) and '.' for the others.
std::string screen_row_highlight(const uint8_t *pixels, int row);
// screen_row with trailing blanks removed.
std::string screen_row_trimmed(const uint8_t *pixels, int row);

// A fresh empty working directory for one test, removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
