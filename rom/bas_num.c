/* Numbers: reading, printing and the typed expression helpers. */
#include "basic.h"

uint8_t *tp;

uint8_t skip_sp(void) {
    while (*tp == ' ') tp++;
    return *tp;
}

void expect(uint8_t c) {
    if (skip_sp() != c) bas_error(E_SN);
    tp++;
}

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

int16_t to_int(num_t v) {
    return v;
}

num_t num_expr(void) {
    expr();
    if (vtype) bas_error(E_TM);
    return facc;
}

int16_t int_expr(void) {
    return to_int(num_expr());
}

uint16_t word_expr(void) {
    return (uint16_t)num_expr();
}

uint8_t byte_expr(void) {
    int16_t v = int_expr();
    if (v < 0 || v > 255) bas_error(E_FC);
    return (uint8_t)v;
}

void str_expr(void) {
    expr();
    if (!vtype) bas_error(E_TM);
}

uint16_t line_number(void) {
    uint16_t n = 0;
    uint8_t any = 0;
    skip_sp();
    while (is_digit(*tp)) {
        if (n >= 6553) bas_error(E_SN);
        n = n * 10 + (*tp++ - '0');
        any = 1;
    }
    if (!any) bas_error(E_SN);
    return n;
}
