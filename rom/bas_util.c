/* Small helpers of the parser: blanks, expected characters, typed
   expressions and line numbers. */
#include "basic.h"

uint8_t *tp;

/* The ROM's are in deftype.s (skip_sp) and util.s (the others). */
#ifdef TARN_HOST
uint8_t skip_sp(void) {
    while (*tp == ' ') tp++;
    return *tp;
}

void expect(uint8_t c) {
    if (skip_sp() != c) bas_error(E_SN);
    tp++;
}

void num_expr(void) {
    expr();
    if (vtype) bas_error(E_TM);
}

int16_t int_expr(void) {
    return (int16_t)word_expr();
}

uint16_t word_expr(void) {
    num_expr();
    return fp_word();
}

/* facc as 0-255, else ?FC */
uint8_t fp_byte(void) {
    uint16_t v = fp_word();
    if (v > 255) bas_error(E_FC);
    return (uint8_t)v;
}

uint8_t byte_expr(void) {
    num_expr();
    return fp_byte();
}

void str_check(void) {
    if (!vtype) bas_error(E_TM);
}

void str_expr(void) {
    expr();
    str_check();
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
#endif
