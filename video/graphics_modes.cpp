// The eight MC6847 graphics modes and which one is showing.
#include "config/config.h"
#include "machine/memory.h"
#include "video/renderer.h"

// {dot width, scanlines per data row, bits per dot}. Mode 0's dots are 3
// pixels wide, so each byte's fourth dot lies under the next byte.
const GraphicsMode graphics_mode_table[8] = {
    {3, 3, 2}, // 0: 4 colours, 64 rows
    {2, 3, 1}, // 1: 2 colours, 64 rows
    {2, 3, 2}, // 2: 4 colours, 64 rows, the standard VZ200 mode
    {2, 2, 1}, // 3: 2 colours, 96 rows
    {2, 2, 2}, // 4: 4 colours, 96 rows
    {2, 1, 1}, // 5: 2 colours, 192 rows
    {2, 1, 2}, // 6: 4 colours, 192 rows
    {1, 1, 1}, // 7: 2 colours, 192 rows
};

int video_graphics_mode() {
    if (config.extended_gfx <= 0) return 2;
    return (ext_gfx_register >> 2) & 7;
}
