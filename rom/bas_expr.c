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

/* Arithmetic on the 16-bit numbers, stopping with an error where the
   result does not fit. */
static num_t add16(num_t a, num_t b) {
    num_t r = (num_t)((uint16_t)a + (uint16_t)b);
    if (((a ^ r) & (b ^ r)) < 0) bas_error(E_OV);
    return r;
}

static num_t neg16(num_t a) {
    if (a == -32767 - 1) bas_error(E_OV);
    return -a;
}

static num_t mul16(num_t a, num_t b) {
    int32_t r = (int32_t)a * b;
    if (r < -32768L || r > 32767L) bas_error(E_OV);
    return (num_t)r;
}

static void pow_level(void) {
    primary();
    while (skip_sp() == T_POW) {
        num_t l = facc, r;
        num_check();
        tp++;
        if (skip_sp() == T_MINUS) {
            tp++;
            primary();
            facc = neg16(facc);
        } else {
            primary();
        }
        num_check();
        r = facc;
        facc = 1;
        if (r < 0) {
            if (l == 0) bas_error(E_DZ);
            facc = (l == 1 || (l == -1 && !(r & 1))) ? 1 : (l == -1 ? -1 : 0);
        }
        while (r-- > 0) facc = mul16(facc, l);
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
        if (c == T_MINUS) facc = neg16(facc);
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
        l = facc;
        tp++;
        unary_level();
        num_check();
        if (c == T_MUL) {
            facc = mul16(l, facc);
        } else {
            if (facc == 0) bas_error(E_DZ);
            if (facc == -1)
                facc = neg16(l);
            else
                facc = l / facc;
        }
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
            num_t l = facc;
            mul_level();
            num_check();
            facc = add16(l, c == T_PLUS ? facc : neg16(facc));
        }
    }
}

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
            uint8_t l1 = slen, *p1 = sptr, i = 0;
            add_level();
            if (!vtype) bas_error(E_TM);
            while (i < l1 && i < slen && p1[i] == sptr[i]) i++;
            if (i < l1 && i < slen)
                r = p1[i] < sptr[i] ? -1 : 1;
            else
                r = l1 < slen ? -1 : l1 > slen ? 1 : 0;
        } else {
            num_t l = facc;
            add_level();
            num_check();
            r = l < facc ? -1 : l > facc ? 1 : 0;
        }
        facc = ((r < 0 && (op & 1)) || (r == 0 && (op & 2)) || (r > 0 && (op & 4))) ? -1 : 0;
        vtype = 0;
    }
}

static void not_level(void) {
    if (skip_sp() == T_NOT) {
        tp++;
        if (++expr_depth > 12) bas_error(E_OM);
        not_level();
        expr_depth--;
        facc = ~to_int(facc);
        return;
    }
    rel_level();
}

static void and_level(void) {
    not_level();
    while (skip_sp() == T_AND) {
        int16_t l;
        num_check();
        l = to_int(facc);
        tp++;
        not_level();
        num_check();
        facc = l & to_int(facc);
    }
}

uint8_t expr_depth;

void expr(void) {
    /* each nesting takes about 35 bytes of the stack below the strings */
    if (++expr_depth > 12) bas_error(E_OM);
    and_level();
    while (skip_sp() == T_OR) {
        int16_t l;
        num_check();
        l = to_int(facc);
        tp++;
        and_level();
        num_check();
        facc = l | to_int(facc);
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

static num_t free_bytes(void) {
    return (num_t)(RAMW(V_STR_START) - STACK_RESERVE - RAMW(V_ARR_END));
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

static void function(uint8_t t) {
    uint8_t n, *p, l, start, cnt;
    char buf[8];
    if (t == T_INKEYS) {
        str_one(key_get());
        return;
    }
    if (t == T_MEM) {
        facc = free_bytes();
        return;
    }
    expect('(');
    if (t == T_POINT) {
        n = byte_expr();
        expect(',');
        l = byte_expr();
        if (n > 127 || l > 63) bas_error(E_FC);
        facc = gfx_point(n, l);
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
            facc = vtype ? (num_t)(ADDR(str_ptr) - RAMW(V_STR_START)) : free_bytes();
        } else if (t == T_LEN || t == T_VAL || t == T_ASC) {
            if (!vtype) bas_error(E_TM);
            if (t == T_LEN) {
                facc = slen;
            } else if (t == T_ASC) {
                if (!slen) bas_error(E_FC);
                facc = sptr[0];
            } else {
                n = slen > 7 ? 7 : slen;
                memcpy(buf, sptr, n);
                buf[n] = 0;
                facc = 0;
                num_parse((uint8_t *)buf, &facc);
            }
        } else {
            num_check();
            switch (t) {
            case T_SGN: facc = facc > 0 ? 1 : facc < 0 ? -1 : 0; break;
            case T_INT:
            case T_FIX: break;
            case T_ABS:
                if (facc < 0) facc = neg16(facc);
                break;
            case T_INP: facc = io_in((uint8_t)facc); break;
            case T_POS: facc = con_column(); break;
            case T_SQR: {
                num_t r = 0;
                if (facc < 0) bas_error(E_FC);
                while ((int32_t)(r + 1) * (r + 1) <= facc) r++;
                facc = r;
                break;
            }
            case T_RND:
                if (facc < 0) bas_error(E_FC);
                facc =
                    facc ? (num_t)(rnd_next() % (uint16_t)facc) + 1 : (num_t)(rnd_next() & 0x7FFF);
                break;
            case T_PEEK: facc = IO8((uint16_t)facc); break;
            case T_USR:
                RAMW(V_USR_VAL) = (uint16_t)facc;
                usr_call(RAMW(V_USR_ADDR));
                facc = (num_t)RAMW(V_USR_VAL);
                break;
            case T_CHRS:
                expect(')');
                str_one((uint8_t)facc);
                return;
            case T_STRS:
                num_format(facc, buf);
                n = (uint8_t)strlen(buf);
                memcpy(str_alloc(n), buf, n);
                expect(')');
                str_result(str_ptr, n);
                return;
            default: bas_error(E_SN);
            }
        }
    }
    expect(')');
    vtype = 0;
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
        tp += num_parse(tp, &facc);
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
            facc = RD16(p);
        }
        return;
    }
    if (c == T_MINUS) { /* as in 2*-3 */
        tp++;
        unary_level();
        num_check();
        facc = neg16(facc);
        return;
    }
    if (c == T_NOT) {
        not_level();
        return;
    }
    if (c >= T_USR && c <= T_MIDS && c != T_THEN && c != T_STEP && !(c >= T_PLUS && c <= T_LT)) {
        tp++;
        function(c);
        return;
    }
    bas_error(E_SN);
}
