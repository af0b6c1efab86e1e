/* Start-up, graphics, sound, printer and cassette: the machine side of
   BASIC. Built for the Z80 only. */
#include <string.h>

#include "basic.h"

/* Assembly helpers (start-up file). */

extern const uint8_t rom_ret;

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
    RAM8(V_HOOK) = RAM8(V_HOOK_A) = RAM8(V_HOOK_B) = RAM8(V_HOOK_C) = RAM8(V_HOOK_D) = 0xC9;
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
    RAMW(V_DOS_STMT) = 0;
    if (signature_at(0x4000)) {
        /* the DOS lowers the top for its work area and returns through
           the hook at V_DOS_INIT_RET, started as a RET above */
        RAMW(V_DOS_SERV) = ADDR(dos_services);
        ((void (*)(uint16_t))0x4004)(DOS_FREE_ROM);
        top = RAMW(V_MEM_TOP);
    }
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
    RAM8(V_COLOR) = 0x10;
    con_cls();
    print("TARN FREE ROM\rFREE SOFTWARE, NOT THE ORIGINAL\r");
    if (signature_at(0x6000)) return 0x6004;
    if (signature_at(0x8000)) return 0x8004;
    return 0;
}

/* BASIC's command loop; entered with the stack at the string space. */
void bas_main(void) {
    bas_reset_state();
    latch_set(RAM8(V_LATCH) & ~0x08);
    bas_loop(1);
}

/* The prompt's loop; ready: the last command wants "READY" (CLEAR n
   comes here on its new stack with its command's answer). */
void bas_loop(uint8_t ready) {
    for (;;) {
        if (ready) {
            if (RAM8(V_LATCH) & 0x08) {
                /* back to text after a graphics program ends */
                key_wait();
                latch_set(RAM8(V_LATCH) & ~0x08);
                con_cls();
            }
            usr_call(V_HOOK_A); /* loaders' hooks: BASIC is back at its prompt */
            if (con_column()) con_putc('\r');
            print("READY\r");
        }
        auto_prompt();
        edit_line();
        ready = bas_command(PTR(INPUT_BUF));
    }
}

uint8_t prn_putc(uint8_t c) {
    while (io_in(0) & 1)
        if (key_break()) return 1;
    io_out(0x0E, c);
    return 0;
}
