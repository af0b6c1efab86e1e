/* The 32 x 16 text screen at 0x7000 and its cursor at 0x7820. */
#include <string.h>

#include "basic.h"

#define SCREEN_END (VIDEO + 512)

/* Characters printed since the start of the line, over the rows it has
   wrapped onto (modulo 256): TAB, POS and the comma count along the
   whole line. */
static uint8_t line_pos;

void con_cls(void) {
    memset(PTR(VIDEO), 0x20, 512);
    con_at(VIDEO);
}

/* The column is kept at 0x78A6 too, where programs read it. */
static void cursor_set(uint16_t addr) {
    RAMW(V_CURSOR) = addr;
    RAM8(V_COLUMN) = addr & 31;
}

void con_at(uint16_t addr) {
    cursor_set(addr);
    line_pos = addr & 31;
}

uint8_t con_column(void) {
    return RAMW(V_CURSOR) & 31;
}

uint8_t con_pos(void) {
    /* the cursor was moved behind the printing's back */
    if ((line_pos ^ RAM8(V_CURSOR)) & 31) line_pos = con_column();
    return line_pos;
}

/* Screen code of a character: letters and @[\]^_ are 0x00-0x1F, lower
   case shows as upper case, semigraphics (0x80 up) go through. */
uint8_t con_code(uint8_t c) {
    if (c >= 0x80) return c;
    if (c >= 0x60) return c - 0x60;
    if (c >= 0x40) return c - 0x40;
    return c;
}

void con_scroll(void) {
    memmove(PTR(VIDEO), PTR(VIDEO + 32), 512 - 32);
    memset(PTR(SCREEN_END - 32), 0x20, 32);
}

void con_putc(uint8_t c) {
    uint16_t cur = RAMW(V_CURSOR);
    if (cur < VIDEO || cur >= SCREEN_END) cur = VIDEO;
    if (c == 0x0D || c == 0x0A) {
        cur = (cur & ~31) + 32;
        line_pos = 0;
    } else if (c == 0x08) {
        if (cur > VIDEO) cur--;
        if (line_pos) line_pos--;
        RAM8(cur) = 0x20;
    } else if (c == 0x0C || c == 0x1F) {
        con_cls();
        return;
    } else if (c == 0x1B) { /* up a row */
        if (cur >= VIDEO + 32) cur -= 32;
    } else if (c >= 0x20) {
        RAM8(cur) = con_code(c);
        cur++;
        line_pos++;
    }
    if (cur >= SCREEN_END) {
        con_scroll();
        cur -= 32;
    }
    cursor_set(cur);
}
