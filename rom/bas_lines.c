/* The program store: a chain of lines from the address at 0x78A4. */
#include <string.h>

#include "basic.h"

uint8_t *prog_start(void) {
    return PTR(RAMW(V_PROG_START));
}

/* First line whose number is >= number (or the end link); *exact is set
   when it has that number. The ROM's, and prog_relink, are in lines.s. */
#ifdef TARN_HOST
uint8_t *line_find(uint16_t number, uint8_t *exact) {
    uint8_t *p = prog_start();
    *exact = 0;
    while (RD16(p)) {
        uint16_t n = RD16(p + 2);
        if (n >= number) {
            *exact = (n == number);
            return p;
        }
        p = PTR(RD16(p));
    }
    return p;
}

/* Rebuilds the links after the lines have moved and sets the end. */
void prog_relink(void) {
    uint8_t *p = prog_start();
    while (RD16(p)) {
        uint8_t *q = p + 4;
        while (*q++) {
        }
        RD16(p) = ADDR(q);
        p = q;
    }
    RAMW(V_PROG_END) = ADDR(p + 2);
}
#endif

void vars_clear(void) {
    RAMW(V_ARR_START) = RAMW(V_PROG_END);
    RAMW(V_ARR_END) = RAMW(V_PROG_END);
}

void prog_new(void) {
    uint8_t *p = prog_start();
    p[0] = p[1] = 0;
    RAMW(V_PROG_END) = ADDR(p + 2);
    vars_clear();
}

/* Replaces, inserts or (with len 0) deletes a line; text is tokenized.
   The ROM's is in lines.s. */
#ifdef TARN_HOST
void line_store(uint16_t number, uint8_t *text, uint8_t len) {
    uint8_t exact;
    uint8_t *at = line_find(number, &exact);
    uint8_t *end = PTR(RAMW(V_PROG_END));
    if (exact) {
        uint8_t *next = PTR(RD16(at));
        memmove(at, next, end - next);
        end -= next - at;
    }
    if (len) {
        uint16_t size = len + 5;
        if (ADDR(end) + size + 64 > RAMW(V_STR_START) - STACK_RESERVE) {
            RAMW(V_PROG_END) = ADDR(end);
            prog_relink();
            vars_clear();
            bas_error(E_OM);
        }
        memmove(at + size, at, end - at);
        at[0] = 1; /* any nonzero link until relinked */
        RD16(at + 2) = number;
        memcpy(at + 4, text, len);
        at[4 + len] = 0;
    }
    prog_relink();
    vars_clear();
}
#endif
