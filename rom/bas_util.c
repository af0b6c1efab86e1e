/* Small helpers of the parser: blanks, expected characters, typed
   expressions and line numbers. */
#include "basic.h"

uint8_t skip_sp(void) {
    while (*tp == ' ') tp++;
    return *tp;
}

void expect(uint8_t c) {
    if (skip_sp() != c) bas_error(E_SN);
    tp++;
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
