/* Start-up, graphics, sound, printer and cassette: the machine side of
   BASIC. Built for the Z80 only. */
#include <string.h>

#include "basic.h"

/* Assembly helpers (start-up file). */
void sound_tone(uint16_t units, uint16_t count);
extern const uint8_t rom_ret;

static uint8_t gfx_fg;

static void latch_set(uint8_t v) {
    RAM8(V_LATCH) = v;
    IO8(LATCH) = v;
}

static uint8_t signature_at(uint16_t a) {
    uint8_t *p = PTR(a);
    return p[0] == 0xAA && p[1] == 0x55 && p[2] == 0xE7 && p[3] == 0x18;
}

void print(const char *s) {
    while (*s) con_putc((uint8_t)*s++);
}

/* Whether the program chain from 0x78A4 is whole: links going up inside
   RAM to a zero link, and the end pointer at or after it. */
static uint8_t prog_valid(uint16_t top) {
    uint16_t p = RAMW(V_PROG_START), next;
    if (p < PROG_DEFAULT || p > top) return 0;
    for (;;) {
        next = RD16(PTR(p));
        if (!next) return RAMW(V_PROG_END) >= p + 2 && RAMW(V_PROG_END) <= top;
        if (next <= p + 4 || next > top) return 0;
        p = next;
    }
}

/* Sets up RAM, prints the banner and returns the address of a cartridge
   to start, or 0 for BASIC. */
uint16_t rom_init(void) {
    static const uint16_t rst_targets[3] = {0x1C96, 0x1D78, 0x1C90};
    uint8_t i, *v = PTR(0x7800);
    uint16_t top = 0x7FFF, a;
    latch_set(0);
    for (i = 0; i < 6; i++, v += 3) {
        v[0] = 0xC9;
        if (i < 3) {
            v[0] = 0xC3;
            RD16(v + 1) = rst_targets[i];
        }
    }
    RAM8(V_HOOK) = 0xC9;
    RAM8(V_DEVICE) = 0;
    RAMW(V_TICKS) = 0;
    RAMW(V_USR_ADDR) = ADDR(&rom_ret);
    /* top of memory: the highest 2 KB block that keeps what is written */
    for (a = 0x87FF; a > 0x7FFF; a += 0x800) {
        uint8_t *p = PTR(a), old = *p, ok;
        *p = 0x55;
        ok = *p == 0x55;
        *p = 0xAA;
        ok &= *p == 0xAA;
        *p = old;
        if (!ok) break;
        top = a;
    }
    RAMW(V_MEM_TOP) = top;
    RAMW(V_STR_START) = top - (top > 0x9000 ? 1024 : 256);
    /* a program already in RAM (kept over a reset, or put there by a
       snapshot loader before the first instruction) stays */
    if (!prog_valid(top)) {
        RAMW(V_PROG_START) = PROG_DEFAULT;
        prog_new();
    }
    prog_relink();
    vars_clear();
    bas_reset_state();
    gfx_fg = 1;
    con_cls();
    print("TARN FREE ROM\rFREE SOFTWARE, NOT THE ORIGINAL\r");
    if (signature_at(0x4000)) print("DOS ROM NOT STARTED: IT NEEDS\rTHE ORIGINAL BASIC ROM\r");
    if (signature_at(0x6000)) return 0x6004;
    if (signature_at(0x8000)) return 0x8004;
    return 0;
}

/* BASIC's command loop; entered with the stack at the string space. */
void bas_main(void) {
    bas_reset_state();
    latch_set(RAM8(V_LATCH) & ~0x08);
    for (;;) {
        if (con_column()) con_putc('\r');
        print("READY\r");
        do {
            edit_line();
        } while (!bas_command());
        if (RAM8(V_LATCH) & 0x08) {
            /* back to text after a graphics program ends */
            while (!key_get()) {
            }
            latch_set(RAM8(V_LATCH) & ~0x08);
            con_cls();
        }
    }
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
    /* duration in eighths of a second: 3579545 / 8 / (2 * 26 * units) */
    count = (uint16_t)(17209UL * duration / units);
    sound_tone(units, count);
}

uint8_t prn_putc(uint8_t c) {
    while (io_in(0) & 1)
        if (key_break()) return 1;
    io_out(0x0E, c);
    return 0;
}
