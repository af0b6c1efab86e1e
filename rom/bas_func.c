/* The functions of expressions (SGN to MID$, STRING$, INSTR, FN): the C
   twins of func.s, which the native build runs. */
#include <string.h>

#include "basic.h"

#ifdef TARN_HOST
static uint16_t rnd_state;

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

#endif

void word_value(uint16_t v) {
    fp_from_word(v);
    vtype = 0;
}

#ifdef TARN_HOST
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
uint8_t str_find(uint8_t n, uint8_t *a) {
    uint8_t i;
    for (i = 1; n >= slen; i++, n--, a++)
        if (!memcmp(a, sptr, slen)) return i;
    return 0;
}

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
    uint8_t start = 1, l;
    struct StrRoot r;
    expr();
    if (!vtype) {
        start = fp_byte();
        expect(',');
        str_expr();
    }
    if (!start) bas_error(E_FC);
    str_hold(&r);
    expect(',');
    str_expr();
    str_drop();
    l = r.len;
    if (start > l) return 0;
    l = str_find(l - start + 1, PTR(r.addr) + start - 1);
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
        uint16_t n = fp_word(); /* first: its ?FC leaves the sequence alone */
        fp_from_word(rnd_next() % n + 1);
    }
}

static void fn_peek(void) {
    fp_from_word(IO8(fp_word()));
}

/* FRE is handled before: it also takes a string */
static void (*const num_fns[])(void) = {fn_sgn, fp_int, fn_abs, 0,      fn_inp,
                                        fn_pos, fp_sqr, fn_rnd, fp_log, fp_exp,
                                        fp_cos, fp_sin, fp_tan, fp_atn, fn_peek};

void expr_function(uint8_t t) {
    uint8_t n, l, start, cnt;
    char buf[16];
    struct StrRoot r;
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
        str_hold(&r);
        expect(',');
        n = byte_expr();
        l = r.len;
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
        str_drop();
        str_result(PTR(r.addr) + start - 1, l);
        return;
    } else {
        expr();
        if (t == T_FRE) {
            if (vtype)
                fp_from_word(ADDR(str_ptr) - RAMW(V_STR_START));
            else
                free_bytes();
        } else if (t == T_LEN || t == T_VAL || t == T_ASC) {
            str_check();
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
#endif

/* FN name(argument): the definition's expression with its parameter
   holding the argument for the while, then its own value again. */
#ifdef TARN_HOST
void expr_fn_call(void) {
    uint8_t *f, *v, *back, ft, at;
    struct StrRoot saved; /* the parameter's own value, held when a string */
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
        saved.next = str_roots;
        str_roots = &saved;
        v[0] = slen;
        RD16(v + 1) = ADDR(sptr);
    } else {
        fp_store((num_t *)v);
    }
    expr();
    if (at) str_drop();
    memcpy(v, &saved, 4); /* a string's fourth byte is not used */
    if (vtype != ft) bas_error(E_TM);
    tp = back;
}
#endif
