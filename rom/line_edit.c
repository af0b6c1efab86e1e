/* The line editor: typing, cursor keys, rubout and insert on the screen. */
#include <string.h>

#include "basic.h"

#define K_LEFT 0x08
#define K_RIGHT 0x09
#define K_INSERT 0x15
#define K_RUBOUT 0x7F
#define K_BREAK 0x03

static uint16_t ed_start;

/* Makes sure offset i of the line is on the screen; returns its address. */
static uint16_t ed_addr(uint8_t i) {
    while (ed_start + i >= VIDEO + 512) {
        con_scroll();
        ed_start -= 32;
    }
    return ed_start + i;
}

static void ed_show(uint8_t *buf, uint8_t from, uint8_t len) {
    for (; from < len; from++) RAM8(ed_addr(from)) = con_code(buf[from]);
    RAM8(ed_addr(len)) = 0x20;
}

/* Reads a line into the input buffer with a blinking cursor. Returns 1
   when BREAK ended it (the buffer is then empty). */
uint8_t edit_line(void) {
    uint8_t *buf = PTR(INPUT_BUF);
    uint8_t len = 0, pos = 0, k, saved;
    uint16_t at;
    ed_start = RAMW(V_CURSOR);
    for (;;) {
        at = ed_addr(pos);
        saved = RAM8(at);
        /* the cell is written only when the blink phase changes, so the
           screen stays unchanged between blinks */
        while (!(k = key_get())) {
            k = (RAMW(V_TICKS) & 16) ? saved : saved ^ 0x40;
            if (RAM8(at) != k) RAM8(at) = k;
            cpu_idle();
        }
        RAM8(at) = saved;
        if (k == '\r' || k == K_BREAK) {
            if (k == K_BREAK) len = 0;
            buf[len] = 0;
            RAM8(V_INPUT_IDX) = len;
            RAMW(V_CURSOR) = ed_addr(len);
            con_putc('\r');
            return k == K_BREAK;
        }
        if (k == K_LEFT) {
            if (pos) pos--;
        } else if (k == K_RIGHT) {
            if (pos < len) pos++;
        } else if (k == K_RUBOUT) {
            if (pos < len) {
                memmove(buf + pos, buf + pos + 1, len - pos - 1);
                len--;
                ed_show(buf, pos, len);
            }
        } else if (k == K_INSERT) {
            if (len < INPUT_MAX) {
                memmove(buf + pos + 1, buf + pos, len - pos);
                buf[pos] = ' ';
                len++;
                ed_show(buf, pos, len);
            }
        } else if (k >= 0x20 && k < 0x7F) {
            if (pos < len || len < INPUT_MAX) {
                buf[pos] = k;
                if (pos == len) len++;
                ed_show(buf, pos, pos + 1);
                pos++;
            }
        }
    }
}
