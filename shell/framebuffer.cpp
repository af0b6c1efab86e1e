#include "shell/framebuffer.h"

Framebuffer framebuffer;

const uint32_t palette[PALETTE_SIZE] = {
    0x0000FF00, // green
    0x00FFFF00, // yellow
    0x000000FF, // blue
    0x00FF0000, // red
    0x00FFFFFF, // buff
    0x0000FFFF, // cyan
    0x00FF00FF, // magenta
    0x00FF8000, // orange
    0x00000000, // black
    0x00004000, // dark green
    0x00A0A0A0, // grey
    0x00401000, // dark brown
    0x00FFC418, // bright orange
    0x00000000, // black
};
