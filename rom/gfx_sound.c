/* MODE, COLOR, SET, RESET, POINT and SOUND. */
#include <string.h>

#include "basic.h"

/* Assembly helper (start-up file). */
void sound_tone(uint16_t units, uint16_t count);

uint8_t gfx_fg; /* the 2-bit value that SET draws */

static void latch_set(uint8_t v) {
    RAM8(V_LATCH) = v;
    IO8(LATCH) = v;
}

void gfx_mode(uint8_t m) {
    if (m > 1) bas_error(E_FC);
    latch_set((RAM8(V_LATCH) & ~0x08) | (m ? 0x08 : 0));
    if (m)
        memset(PTR(VIDEO), 0, 2048);
    else
        con_cls();
}

void gfx_color(uint8_t fg, uint8_t bg) {
    if (fg < 1 || fg > 8 || (bg != 0xFF && bg > 1)) bas_error(E_FC);
    gfx_fg = (fg - 1) & 3;
    if (bg != 0xFF) latch_set((RAM8(V_LATCH) & ~0x10) | (bg ? 0x10 : 0));
}

static uint8_t *gfx_cell(uint8_t x, uint8_t y, uint8_t *shift) {
    *shift = (3 - (x & 3)) * 2;
    return PTR(VIDEO + y * 32 + (x >> 2));
}

void gfx_plot(uint8_t x, uint8_t y, uint8_t on) {
    uint8_t s, *p;
    if (!(RAM8(V_LATCH) & 0x08)) return;
    p = gfx_cell(x, y, &s);
    *p = (*p & ~(3 << s)) | ((on ? gfx_fg : 0) << s);
}

uint8_t gfx_point(uint8_t x, uint8_t y) {
    uint8_t s, *p;
    if (!(RAM8(V_LATCH) & 0x08)) return 0;
    p = gfx_cell(x, y, &s);
    return ((*p >> s) & 3) + 1;
}

/* Half-periods of the 31 notes (C3 up), in 26-cycle delay units. */
static const uint16_t note_units[31] = {526, 497, 469, 443, 418, 394, 372, 351, 332, 313, 296,
                                        279, 263, 248, 234, 221, 209, 197, 186, 176, 166, 157,
                                        148, 140, 132, 124, 117, 111, 105, 99,  93};

void sound_note(uint8_t pitch, uint8_t duration) {
    uint16_t units, count;
    if (pitch > 31 || duration < 1 || duration > 9) bas_error(E_FC);
    if (!pitch) {
        uint16_t end = RAMW(V_TICKS) + duration * 6;
        while (RAMW(V_TICKS) != end) {
        }
        return;
    }
    units = note_units[pitch - 1];
    /* duration in eighths of a second: 3579545 / 8 / (2 * 26 * units),
       in 16 bits */
    count = (uint16_t)(34418u / units) * duration / 2;
    sound_tone(units, count);
}
