/* Expressions: numbers, strings, variables, arrays and functions. */
#include <string.h>

#include "basic.h"

uint8_t vtype;
num_t facc;
uint8_t slen;
uint8_t *sptr;
static uint16_t rnd_state;

/* ---- expression levels ---- */

static void primary(void);

static void num_check(void) {
    if (vtype) bas_error(E_TM);
}

static void pow_level(void) {
    primary();
    while (skip_sp() == T_POW) {
        num_t l;
        fp_store(&l);
        num_check();
        tp++;
        if (skip_sp() == T_MINUS) {
            tp++;
            primary();
            fp_neg();
        } else {
            primary();
        }
        num_check();
        fp_pow(&l);
    }
}

static void unary_level(void) {
    uint8_t c = skip_sp();
    if (c == T_MINUS || c == T_PLUS) {
        tp++;
        if (++expr_depth > 12) bas_error(E_OM);
        unary_level();
        expr_depth--;
        num_check();
        if (c == T_MINUS) fp_neg();
        return;
    }
    pow_level();
}

static void mul_level(void) {
    unary_level();
    for (;;) {
        uint8_t c = skip_sp();
        num_t l;
        if (c != T_MUL && c != T_DIV) return;
        num_check();
        fp_store(&l);
        tp++;
        unary_level();
        num_check();
        if (c == T_MUL)
            fp_mul(&l);
        else
            fp_div(&l);
    }
}

static void add_level(void) {
    mul_level();
    for (;;) {
        uint8_t c = skip_sp();
        if (c != T_PLUS && c != T_MINUS) return;
        tp++;
        if (vtype) {
            uint8_t l1 = slen, *p1 = sptr, *q;
            if (c != T_PLUS) bas_error(E_TM);
            mul_level();
            if (!vtype) bas_error(E_TM);
            if (l1 + slen > 255) bas_error(E_LS);
            q = str_alloc(l1 + slen);
            memcpy(q, p1, l1);
            memcpy(q + l1, sptr, slen);
            slen += l1;
            sptr = q;
        } else {
            num_t l;
            fp_store(&l);
            mul_level();
            num_check();
            if (c == T_PLUS)
                fp_add(&l);
            else
                fp_sub(&l);
        }
    }
}

/* -1, 0 or 1 as the string of length n at a sorts before, equal to or
   after the string value (str_cmp.s in the ROM). */
int8_t str_cmp(uint8_t n, uint8_t *a);
#ifdef TARN_HOST
int8_t str_cmp(uint8_t n, uint8_t *a) {
    uint8_t i = 0;
    while (i < n && i < slen && a[i] == sptr[i]) i++;
    if (i < n && i < slen) return a[i] < sptr[i] ? -1 : 1;
    return n < slen ? -1 : n > slen ? 1 : 0;
}
#endif

static void rel_level(void) {
    add_level();
    for (;;) {
        uint8_t c = skip_sp(), op = 0;
        int8_t r;
        while (c == T_LT || c == T_EQ || c == T_GT) {
            op |= c == T_LT ? 1 : c == T_EQ ? 2 : 4;
            tp++;
            c = skip_sp();
        }
        if (!op) return;
        if (vtype) {
            uint8_t l1 = slen, *p1 = sptr;
            add_level();
            if (!vtype) bas_error(E_TM);
            r = str_cmp(l1, p1);
        } else {
            num_t l;
            fp_store(&l);
            add_level();
            num_check();
            r = fp_cmp(&l);
        }
        /* op: 1 less, 2 equal, 4 greater */
        facc = 0;
        if (op & (1 << (r + 1))) facc = NUM_MINUS_ONE;
        vtype = 0;
    }
}

static void not_level(void) {
    if (skip_sp() == T_NOT) {
        tp++;
        if (++expr_depth > 12) bas_error(E_OM);
        not_level();
        expr_depth--;
        fp_from_int(~fp_word());
        return;
    }
    rel_level();
}

static void and_level(void) {
    not_level();
    while (skip_sp() == T_AND) {
        uint16_t l;
        num_check();
        l = fp_word();
        tp++;
        not_level();
        num_check();
        fp_from_int(l & fp_word());
    }
}

uint8_t expr_depth;

void expr(void) {
    /* each nesting takes about 35 bytes of the stack below the strings */
    if (++expr_depth > 12) bas_error(E_OM);
    and_level();
    while (skip_sp() == T_OR) {
        uint16_t l;
        num_check();
        l = fp_word();
        tp++;
        and_level();
        num_check();
        fp_from_int(l | fp_word());
    }
    expr_depth--;
}

void rnd_seed(void) {
    rnd_state ^= RAMW(V_TICKS) | 1;
}

static uint16_t rnd_next(void) {
    if (!rnd_state) rnd_state = 0x2545;
    rnd_state ^= rnd_state << 7;
    rnd_state ^= rnd_state >> 9;
    rnd_state ^= rnd_state << 8;
    return rnd_state;
}

static void word_value(uint16_t v) {
    fp_from_word(v);
    vtype = 0;
}

static void free_bytes(void) {
    word_value(RAMW(V_STR_START) - STACK_RESERVE - RAMW(V_ARR_END));
}

static void str_result(uint8_t *p, uint8_t n) {
    sptr = p;
    slen = n;
    vtype = 1;
}

static void str_one(uint8_t c) {
    if (c) {
        *str_alloc(1) = c;
        str_result(str_ptr, 1);
    } else {
        str_result(str_ptr, 0);
    }
}

/* The first character of the string value, ?FC when it is empty. */
static uint8_t first_char(void) {
    if (!slen) bas_error(E_FC);
    return sptr[0];
}

/* Where the string value starts in the n bytes at a, from 1; 0 when it
   is not there (crt0.s in the ROM). */
uint8_t str_find(uint8_t n, uint8_t *a);
#ifdef TARN_HOST
uint8_t str_find(uint8_t n, uint8_t *a) {
    uint8_t i;
    for (i = 1; n >= slen; i++, n--, a++)
        if (!memcmp(a, sptr, slen)) return i;
    return 0;
}
#endif

/* STRING$(n, c) and STRING$(n, "c"): n copies of the character. */
static void string_fn(void) {
    uint8_t n = byte_expr(), c, *p;
    expect(',');
    expr();
    c = vtype ? first_char() : fp_byte();
    p = str_alloc(n);
    memset(p, c, n);
    expect(')');
    str_result(p, n);
}

/* INSTR([start,] a$, b$) with a start of 1-255: 0 past the end of a$,
   the start for an empty b$, else where b$ is found from there, or 0. */
static uint8_t instr_fn(void) {
    uint8_t start = 1, l, *p;
    expr();
    if (!vtype) {
        start = fp_byte();
        expect(',');
        str_expr();
    }
    if (!start) bas_error(E_FC);
    p = sptr;
    l = slen;
    expect(',');
    str_expr();
    if (start > l) return 0;
    l = str_find(l - start + 1, p + start - 1);
    return l ? l + start - 1 : 0;
}

/* ---- functions of one number, SGN to PEEK in token order ---- */

static void fn_sgn(void) {
    if (facc) facc = NUM_HI(&facc) & 0x80 ? NUM_MINUS_ONE : NUM_ONE;
}

static void fn_abs(void) {
    NUM_HI(&facc) &= 0x7F;
}

static void fn_inp(void) {
    fp_from_word(io_in(fp_byte()));
}

static void fn_pos(void) {
    fp_from_word(con_pos());
}

/* A negative number starts its own sequence; then, and below 1, a
   fraction, else a whole number from 1 to the number. */
static void fn_rnd(void) {
    if (NUM_HI(&facc) & 0x80) {
        rnd_state = (uint16_t)facc ^ (uint16_t)(facc >> 16);
        facc = 0;
    }
    if (NUM_EXP(&facc) <= 0x80) {
        fp_from_word(rnd_next());
        if (facc) NUM_EXP(&facc) -= 16;
    } else {
        fp_from_word(rnd_next() % fp_word() + 1);
    }
}

static void fn_peek(void) {
    fp_from_word(IO8(fp_word()));
}

/* FRE is handled before: it also takes a string */
static void (*const num_fns[])(void) = {fn_sgn, fp_int, fn_abs, 0,      fn_inp,
                                        fn_pos, fp_sqr, fn_rnd, fp_log, fp_exp,
                                        fp_cos, fp_sin, fp_tan, fp_atn, fn_peek};

static void function(uint8_t t) {
    uint8_t n, *p, l, start, cnt;
    char buf[16];
    if (t == T_INKEYS) {
        str_one(key_get());
        return;
    }
    if (t == T_MEM) {
        free_bytes();
        return;
    }
    if (t == T_ERR || t == T_ERL) {
        word_value(t == T_ERR ? err_num : err_line);
        return;
    }
    expect('(');
    if (t == T_STRINGS) {
        string_fn();
        return;
    }
    if (t == T_INSTR) {
        fp_from_word(instr_fn());
    } else if (t == T_POINT) {
        n = byte_expr();
        expect(',');
        l = byte_expr();
        if (n > 127 || l > 63) bas_error(E_FC);
        fp_from_word(gfx_point(n, l));
    } else if (t >= T_LEFTS) {
        str_expr();
        p = sptr;
        l = slen;
        expect(',');
        n = byte_expr();
        start = 1;
        cnt = n;
        if (t == T_MIDS) {
            if (!n) bas_error(E_FC);
            start = n;
            cnt = 255;
            if (skip_sp() == ',') {
                tp++;
                cnt = byte_expr();
            }
        } else if (t == T_RIGHTS && cnt < l) {
            start = l - cnt + 1;
        }
        if (start > l) {
            l = 0;
        } else {
            l = l - start + 1;
            if (cnt < l) l = cnt;
        }
        expect(')');
        str_result(p + start - 1, l);
        return;
    } else {
        expr();
        if (t == T_FRE) {
            if (vtype)
                fp_from_word(ADDR(str_ptr) - RAMW(V_STR_START));
            else
                free_bytes();
        } else if (t == T_LEN || t == T_VAL || t == T_ASC) {
            if (!vtype) bas_error(E_TM);
            if (t == T_LEN) {
                fp_from_word(slen);
            } else if (t == T_ASC) {
                fp_from_word(first_char());
            } else {
                n = slen > 15 ? 15 : slen;
                memcpy(buf, sptr, n);
                buf[n] = 0;
                num_parse((uint8_t *)buf);
            }
        } else {
            num_check();
            if (t >= T_SGN && t <= T_PEEK) {
                num_fns[t - T_SGN]();
            } else if (t == T_FIX) {
                fp_fix();
            } else if (t == T_USR) {
                RAMW(V_USR_VAL) = fp_word();
                usr_call(RAMW(V_USR_ADDR));
                fp_from_int((int16_t)RAMW(V_USR_VAL));
            } else if (t == T_CHRS) {
                expect(')');
                str_one(fp_byte());
                return;
            } else if (t == T_STRS) {
                num_format(buf);
                n = (uint8_t)strlen(buf);
                memcpy(str_alloc(n), buf, n);
                expect(')');
                str_result(str_ptr, n);
                return;
            } else {
                bas_error(E_SN);
            }
        }
    }
    expect(')');
    vtype = 0;
}

/* FN name(argument): the definition's expression with its parameter
   holding the argument for the while, then its own value again. */
static void fn_call(void) {
    uint8_t *f, *v, *back, ft, at;
    num_t saved;
    var_fn = 1;
    f = var_ref(0);
    ft = vtype;
    if (!RD16(f + 1)) bas_error(E_UF);
    expect('(');
    expr();
    expect(')');
    back = tp;
    at = vtype;
    tp = PTR(RD16(f + 1));
    expect('(');
    v = var_ref(0); /* made by DEF */
    if (v == var_zero) bas_error(E_UF);
    if (vtype != at) bas_error(E_TM);
    expect(')');
    expect(T_EQ);
    memcpy(&saved, v, 4);
    if (at) {
        v[0] = slen;
        RD16(v + 1) = ADDR(sptr);
    } else {
        fp_store((num_t *)v);
    }
    expr();
    memcpy(v, &saved, 4);
    if (vtype != ft) bas_error(E_TM);
    tp = back;
}

static void primary(void) {
    uint8_t c = skip_sp();
    if (c == '"') {
        sptr = ++tp;
        while (*tp && *tp != '"') tp++;
        slen = (uint8_t)(tp - sptr);
        if (*tp) tp++;
        vtype = 1;
        return;
    }
    if (is_digit(c) || c == '.') {
        tp += num_parse(tp);
        vtype = 0;
        return;
    }
    if (c == '(') {
        tp++;
        expr();
        expect(')');
        return;
    }
    if (is_letter(c)) {
        uint8_t *p = var_ref(0);
        if (vtype) {
            slen = p[0];
            sptr = PTR(RD16(p + 1));
        } else {
            fp_load((num_t *)p);
        }
        return;
    }
    if (c == T_MINUS) { /* as in 2*-3 */
        tp++;
        unary_level();
        num_check();
        fp_neg();
        return;
    }
    if (c == T_NOT) {
        not_level();
        return;
    }
    if (c == T_FN) {
        tp++;
        fn_call();
        return;
    }
    if (c == T_VARPTR) { /* where a variable's value is; it must exist */
        uint8_t *p;
        tp++;
        expect('(');
        p = var_ref(0);
        if (p == var_zero) bas_error(E_FC);
        expect(')');
        word_value(ADDR(p));
        return;
    }
    if (c >= T_USR && c <= T_MIDS && c != T_THEN && c != T_STEP && !(c >= T_PLUS && c <= T_LT)) {
        tp++;
        function(c);
        return;
    }
    bas_error(E_SN);
}
