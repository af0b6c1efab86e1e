/* Keyboard matrix scan, auto-repeat and the line editor. */
#include <string.h>

#include "basic.h"

#define K_LEFT 0x08
#define K_RIGHT 0x09
#define K_DOWN 0x0A
#define K_UP 0x1B
#define K_INSERT 0x15
#define K_RUBOUT 0x7F
#define K_BREAK 0x03

/* Keys by row * 6 + bit; row 1 bit 2 is CTRL and row 2 bit 2 SHIFT. */
static const char key_plain[] = "TW\0EQRGS\0DAFBX\0CZV52\0"
                                "314N.\0, M69-8"
                                "07YO\rIPUHL:K;J";
static const char key_shift[] = "TW\0EQRGS\0DAFBX\0CZV%\"\0#!$^>\0< \\&)=(@'YO\r[]UH?*/+J";

static uint8_t last_key;
static uint16_t last_tick;
static uint8_t repeating;

static uint8_t ctrl_code(uint8_t k) {
    switch (k) {
    case 'M': return K_LEFT;
    case ',': return K_RIGHT;
    case '.': return K_UP;
    case ' ': return K_DOWN;
    case 'L': return K_INSERT;
    case ';': return K_RUBOUT;
    case ':':
    case '-': return K_BREAK;
    }
    return 0;
}

/* The key held now (first found), decoded, or 0. */
uint8_t key_scan(void) {
    uint8_t r, row, bit = 0;
    uint8_t shift = !(IO8(0x68FB) & 4), ctrl = !(IO8(0x68FD) & 4);
    for (r = 0; r < 8; r++) {
        row = ~IO8(0x6800 | (uint8_t) ~(1 << r)) & 0x3F;
        if (r == 1 || r == 2) row &= ~4;
        if (row) {
            while (!(row & 1)) {
                row >>= 1;
                bit++;
            }
            r = r * 6 + bit;
            if (ctrl) return ctrl_code(key_plain[r]);
            return (uint8_t)(shift ? key_shift[r] : key_plain[r]);
        }
    }
    return 0;
}

uint8_t key_break(void) {
    return !(IO8(0x68FD) & 4) && (!(IO8(0x68DF) & 4) || !(IO8(0x687F) & 4));
}

/* A key once per press, repeated while held (after half a second). */
uint8_t key_get(void) {
    uint8_t k = key_scan();
    uint16_t now = RAMW(V_TICKS);
    /* keys may change during a scan: take only two scans that agree */
    if (k != key_scan()) return 0;
    if (k != last_key) {
        last_key = k;
        last_tick = now;
        repeating = 0;
        return k;
    }
    if (k && (uint16_t)(now - last_tick) >= (repeating ? 3 : 25)) {
        last_tick = now;
        repeating = 1;
        return k;
    }
    return 0;
}

uint8_t key_wait(void) {
    uint8_t k;
    while (!(k = key_get())) {
    }
    return k;
}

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
        while (!(k = key_get())) RAM8(at) = (RAMW(V_TICKS) & 16) ? saved : saved ^ 0x40;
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
