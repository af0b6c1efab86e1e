/* Numbers: reading and printing. */
#include "basic.h"

uint8_t *tp;

/* Reads a decimal number (optional sign; a fraction is dropped);
   returns the characters used, 0 when there is no number. Values up to
   65535 are taken, above 32767 as their 16-bit two's complement, so that
   addresses can be written as they are. */
uint8_t num_parse(uint8_t *p, num_t *out) {
    uint8_t *s = p;
    uint16_t v = 0;
    uint8_t any = 0, neg = 0;
    while (*p == ' ') p++;
    if (*p == '-' || *p == T_MINUS) {
        neg = 1;
        p++;
    } else if (*p == '+' || *p == T_PLUS) {
        p++;
    }
    while (is_digit(*p)) {
        if (v > 6553 || (v == 6553 && *p > '5')) bas_error(E_OV);
        v = v * 10 + (*p++ - '0');
        any = 1;
    }
    if (*p == '.') {
        p++;
        while (is_digit(*p)) {
            p++;
            any = 1;
        }
    }
    if (!any) return 0;
    *out = (num_t)(neg ? 0 - v : v);
    return (uint8_t)(p - s);
}

/* Sign or space, then the digits. */
void num_format(num_t n, char *o) {
    char d[6];
    uint8_t i = 0;
    uint16_t v = (uint16_t)n;
    *o++ = ' ';
    if (n < 0) {
        o[-1] = '-';
        v = 0 - v;
    }
    do {
        d[i++] = '0' + v % 10;
        v /= 10;
    } while (v);
    while (i) *o++ = d[--i];
    *o = 0;
}
