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
    while (!(k = key_get())) cpu_idle();
    return k;
}
