// The emulated picture as palette indices, and the palette that colours it.
#pragma once
#include <cstdint>

constexpr int FRAMEBUFFER_WIDTH = 320;
constexpr int FRAMEBUFFER_HEIGHT = 243; // rows 240-242 take the last border lines, never shown
constexpr int FRAMEBUFFER_SHOWN_ROWS = 240;
constexpr int PALETTE_SIZE = 14;

struct Framebuffer {
    uint8_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
};

extern Framebuffer framebuffer;

// 0xAARRGGBB; 0-8 are the MC6847 colours in the chip's order.
extern const uint32_t palette[PALETTE_SIZE];

enum PaletteIndex : uint8_t {
    COLOUR_GREEN = 0,
    COLOUR_YELLOW = 1,
    COLOUR_BLUE = 2,
    COLOUR_RED = 3,
    COLOUR_BUFF = 4,
    COLOUR_CYAN = 5,
    COLOUR_MAGENTA = 6,
    COLOUR_ORANGE = 7,
    COLOUR_BLACK = 8,
    COLOUR_DARK_GREEN = 9,
    COLOUR_GREY = 10,
    COLOUR_DARK_BROWN = 11,
    COLOUR_BRIGHT_ORANGE = 12,
    COLOUR_BLACK_2 = 13,
};
