// Placeholder: the renderer is being written.
#include "video/renderer.h"

GlyphTable glyph_table;
const GraphicsMode graphics_mode_table[8] = {{3, 3, 2}, {2, 3, 1}, {2, 3, 2}, {2, 2, 1},
                                             {2, 2, 2}, {2, 1, 1}, {2, 1, 2}, {1, 1, 1}};
uint8_t video_border_latch;

void video_render_line() {}
void video_snow_on_write(uint8_t) {}
