// Decoding a captured TARN window: pixels back into palette indices, and the
// 32 x 16 text screen back into VZ character codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The window's 320 x 240 picture as palette indices (nearest palette colour;
// both blacks decode as 8).
struct E2eScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height palette indices, row-major
    std::vector<uint32_t> rgb;   // the captured colours, 0xRRGGBB, same layout

    uint8_t at(int x, int y) const { return pixels[y * width + x]; }
    uint32_t rgb_at(int x, int y) const { return rgb[y * width + x]; }
    bool empty() const { return pixels.empty(); }
};

// One text cell: the VZ character code that draws it.
struct E2eCell {
    uint8_t code = 0;     // 0x00-0x3F normal, 0x40-0x7F inverse, 0x80-0xFF semigraphics
    bool inverse = false; // drawn in inverse video (code 0x40-0x7F)
    bool known = false;   // false: the cell matches no glyph (menu overlay, picture...)
};

struct E2eText {
    E2eCell cells[16][32];

    // The row as ASCII: "@", "A"-"Z", "[", "\", "]", "^" (up arrow), "_" (left
    // arrow), " " to "?"; "|" for a semigraphics cell, "~" for an unknown one.
    // Inverse cells give the same character (see cells[][].inverse).
    std::string row(int r) const;
    // Every row joined with '\n' (for failure messages).
    std::string dump() const;
};

// Parses a binary PPM (P6, maxval 255 or 65535) into palette indices. False when the
// data is not such a picture.
bool e2e_screen_from_ppm(const std::vector<uint8_t> &ppm, E2eScreen *screen);

// Decodes the text cells at x = 32 + 8c, y = 25 + 12r against the emulator's
// glyph table, with foreground 0 or 12 on background 9.
E2eText e2e_text_from_screen(const E2eScreen &screen);

// The ASCII character that stands for a VZ text code (0x00-0x7F).
char e2e_char_from_code(uint8_t code);
