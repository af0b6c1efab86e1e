/* MODE, COLOR, SET, RESET, POINT and SOUND. */
#include <string.h>

#include "basic.h"

/* Assembly helper (start-up file). */
void sound_tone(uint16_t units, uint16_t count);
void wait_frames(uint8_t n); /* frame interrupts, which must be on */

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
    if (fg > 8 || (bg != 0xFF && bg > 1)) bas_error(E_FC);
    if (fg) RAM8(V_COLOR) = (fg - 1) << 4; /* 0: left out, as in COLOR ,1 */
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
    *p = (*p & ~(3 << s)) | ((on ? (RAM8(V_COLOR) >> 4) & 3 : 0) << s);
}

uint8_t gfx_point(uint8_t x, uint8_t y) {
    uint8_t s, *p;
    if (!(RAM8(V_LATCH) & 0x08)) return 0;
    p = gfx_cell(x, y, &s);
    return ((*p >> s) & 3) + 1;
}

/* The notes from the sound tables at their fixed addresses (start-up
   file), which compiled BASIC reads too: the half period in 26-cycle
   delay units, and the cycles an eighth of a second takes. */
void sound_note(uint8_t pitch, uint8_t duration) {
    if (pitch > 31 || duration < 1 || duration > 9) bas_error(E_FC);
    if (!pitch) {
        wait_frames(duration * 6);
        return;
    }
    sound_tone(RAMW(SOUND_UNITS - 2 + pitch * 2), RAM8(SOUND_CYCLES - 1 + pitch) * duration * 2);
}
