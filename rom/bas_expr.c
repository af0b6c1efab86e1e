/* Expressions: numbers, strings, variables, arrays and functions. The
   levels are the C twins of expr.s, which the native build runs. */
#include <string.h>

#include "basic.h"

/* Works out an expression by recursive descent straight from the token text at tp, from OR, which
   binds loosest, down to powers and single values. The result is left in globals: vtype 0 means a
   number in facc, nonzero a string of slen bytes at sptr. A right operand overwrites these, so
   each level with a binary operator first keeps its left operand in a local. */
uint8_t vtype;
num_t facc;
/* slen and sptr, the string value, are the string space's (bas_vars.c,
   str_gc.s) */

uint8_t expr_depth;

void num_check(void) {
    if (vtype) bas_error(E_TM);
}

/* ---- expression levels (the ROM's are in expr.s) ---- */

#ifdef TARN_HOST
static void primary(void);

static void pow_level(void) {
    primary();
    while (skip_sp() == T_POW) {
        num_t l;
        fp_store(&l);
        num_check();
        tp++;
        /* The minus goes with the next primary alone, so 2^-3^2 is (2^-3)^2; the loop groups
           powers from the left. */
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
        /* Signs and NOT recurse without passing through expr, so they count against the same limit
           of 12 nestings. */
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

static void not_level(void);

static void add_level(void) {
    mul_level();
    for (;;) {
        uint8_t c = skip_sp();
        if (c != T_PLUS && c != T_MINUS) return;
        tp++;
        if (vtype) {
            struct StrRoot r;
            if (c != T_PLUS) bas_error(E_TM);
            /* Evaluating the right side can allocate strings, so the left one is held as a root
               meanwhile; it goes to str_cat still held. */
            str_hold(&r);
            mul_level();
            str_check();
            str_cat(&r);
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
int8_t str_cmp(uint8_t n, uint8_t *a) {
    uint8_t i = 0;
    while (i < n && i < slen && a[i] == sptr[i]) i++;
    if (i < n && i < slen) return a[i] < sptr[i] ? -1 : 1;
    return n < slen ? -1 : n > slen ? 1 : 0;
}

static void rel_level(void) {
    add_level();
    for (;;) {
        uint8_t c = skip_sp(), op = 0;
        int8_t r;
        while (c == T_LT || c == T_EQ || c == T_GT) {
            /* The signs add up in either order, so <= and =< both give 3, and <> gives 5. */
            op |= c == T_LT ? 1 : c == T_EQ ? 2 : 4;
            tp++;
            c = skip_sp();
        }
        if (!op) return;
        if (vtype) {
            struct StrRoot h;
            str_hold(&h);
            add_level();
            str_check();
            str_drop();
            r = str_cmp(h.len, PTR(h.addr));
        } else {
            num_t l;
            fp_store(&l);
            add_level();
            num_check();
            r = fp_cmp(&l);
        }
        /* op: 1 less, 2 equal, 4 greater */
        facc = 0;
        /* For 2<=5, op is 3 and r is -1, so bit 0 is tested and the result is -1, true. That
           number is the left side of a further comparison: 3>2>1 becomes -1>1, so 0. */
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
        /* Inverting the bits turns -1 into 0 and back, but NOT 5 is -6, which still counts as
           true. */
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
            /* A string variable holds a length and then an address; the characters stay where they
               are. */
            slen = p[0];
            sptr = PTR(RD16(p + 1));
        } else {
            fp_load((num_t *)p);
        }
        return;
    }
    /* unary_level takes leading signs and pow_level the first minus after ^, so this meets a
       second one, as in 2^--3. */
    if (c == T_MINUS) { /* as in 2*-3 */
        tp++;
        unary_level();
        num_check();
        fp_neg();
        return;
    }
    /* NOT after an operator takes the whole comparison that follows: 1+NOT 2=3 is 1+(NOT (2=3)),
       so 0. */
    if (c == T_NOT) {
        not_level();
        return;
    }
    if (c == T_FN) {
        tp++;
        expr_fn_call();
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
    /* The token range also spans THEN, STEP and the operators, which must fall through to ?SN. */
    if (c >= T_USR && c <= T_MIDS && c != T_THEN && c != T_STEP && !(c >= T_PLUS && c <= T_LT)) {
        tp++;
        expr_function(c);
        return;
    }
    bas_error(E_SN);
}
#endif
