/* Variables, arrays and the string space with its garbage collection. */
#include <string.h>

#include "basic.h"

uint8_t *str_ptr;  /* lowest byte in use in the string space */
uint8_t *str_temp; /* newest temporary string, adoptable by an assignment */
const uint8_t var_zero[4] = {0, 0, 0, 0};

uint8_t *str_alloc(uint8_t len) {
    if ((uint16_t)(ADDR(str_ptr) - RAMW(V_STR_START)) < len) bas_error(E_OS);
    str_ptr -= len;
    str_temp = str_ptr;
    return str_ptr;
}

/* The garbage collection; the ROM runs str_gc.s, and a test holds the
   two to the same bytes. */
#ifdef TARN_HOST
static uint8_t *gc_limit;
static uint8_t *gc_best;

static void gc_visit(uint8_t *d) {
    uint8_t *a = PTR(RD16(d + 1));
    if (d[0] && a >= str_ptr && a < gc_limit && (!gc_best || a > PTR(RD16(gc_best + 1))))
        gc_best = d;
}

/* Calls gc_visit for every string descriptor in the variables. */
static void gc_scan(void) {
    uint8_t *p = PTR(RAMW(V_PROG_END));
    uint8_t *end = PTR(RAMW(V_ARR_START));
    for (; p < end; p += 6)
        if (p[1] & 0x80) gc_visit(p + 2);
    end = PTR(RAMW(V_ARR_END));
    while (p < end) {
        uint16_t size = RD16(p + 2);
        if (p[1] & 0x80) {
            uint8_t *e = p + 5 + 2 * p[4];
            for (; e < p + size; e += 4) gc_visit(e);
        }
        p += size;
    }
}

/* Moves the strings still in use to the top of the string space. */
void str_gc(void) {
    uint8_t *top = PTR(RAMW(V_MEM_TOP));
    gc_limit = top;
    for (;;) {
        uint8_t *a;
        gc_best = 0;
        gc_scan();
        if (!gc_best) break;
        a = PTR(RD16(gc_best + 1));
        gc_limit = a;
        top -= gc_best[0];
        memmove(top, a, gc_best[0]);
        RD16(gc_best + 1) = ADDR(top);
    }
    str_ptr = top;
    str_temp = 0;
}
#endif

/* Stores the current string value into the descriptor at d. */
void str_assign(uint8_t *d) {
    uint8_t *p = sptr;
    if (slen && !(p == str_temp && p == str_ptr)) {
        p = str_alloc(slen);
        memcpy(p, sptr, slen);
    }
    str_temp = 0;
    d[0] = slen;
    RD16(d + 1) = ADDR(p);
}

/* ---- variables ---- */

/* bytes is at most 64013 (the largest array), so nothing here wraps */
static void mem_room(uint16_t bytes) {
    if ((uint16_t)(bytes + 64) > (uint16_t)(RAMW(V_STR_START) - STACK_RESERVE - RAMW(V_ARR_END)))
        bas_error(E_OM);
}

uint8_t dim_mode;

/* An element of the array with the given name (subscripts at tp),
   created with 11 per dimension when first used, or with the given sizes
   under DIM. What is used after the subscripts (which may hold other
   arrays) is static: sdcc reaches that with fewer bytes. */
static uint8_t *array_ref(uint16_t name) {
    static uint16_t count, d, *x;
    static uint8_t i;
    static uint8_t *p, *q;
    uint16_t idx[4];
    uint8_t nd = 0, dm = dim_mode;
    dim_mode = 0;
    do {
        tp++; /* the '(' or the ',' */
        if (nd == 4) bas_error(E_BS);
        idx[nd++] = word_expr();
    } while (skip_sp() == ',');
    expect(')');
    p = PTR(RAMW(V_ARR_START));
    while (p < PTR(RAMW(V_ARR_END)) && RD16(p) != name) p += RD16(p + 2);
    q = p + 5;
    if (p == PTR(RAMW(V_ARR_END))) {
        /* the sizes go in first: the memory after the arrays always has
           room for them */
        count = 1;
        for (i = 0, x = idx; i < nd; i++, x++, q += 2) {
            d = dm ? *x + 1 : 11;
            /* at most 16000 elements: their size fits in 16 bits */
            if (!d || d > 16000 / count) bas_error(E_OM);
            count *= d;
            RD16(q) = d;
        }
        count *= 4;
        d = q - p + count;
        mem_room(d);
        memset(q, 0, count);
        RD16(p) = name;
        RD16(p + 2) = d;
        p[4] = nd;
        RAMW(V_ARR_END) += d;
        q = p + 5;
    } else if (dm) {
        bas_error(E_DD);
    }
    if (p[4] != nd) bas_error(E_BS);
    count = 0;
    for (i = 0, x = idx; i < nd; i++, x++, q += 2) {
        d = RD16(q);
        if (*x >= d) bas_error(E_BS);
        count = count * d + *x;
    }
    return q + 4 * count;
}

uint8_t var_fn;

/* Parses a variable at tp; returns its 4-byte value. A simple variable
   that does not exist yet reads as 0 or "" and is created only when
   create is set, so reading never moves the variables. With var_fn set
   the name is a DEF FN function's, kept among the simple variables with
   bit 7 of its first letter set. */
uint8_t *var_ref(uint8_t create) {
    uint8_t n1 = skip_sp(), n2 = 0, c;
    uint8_t *p, *end;
    if (!is_letter(n1)) bas_error(E_SN);
    tp++;
    c = *tp;
    if (is_letter(c) || is_digit(c)) {
        n2 = c;
        while (is_letter(*tp) || is_digit(*tp)) tp++;
    }
    vtype = 0;
    c = skip_sp();
    if (c == '$') {
        n2 |= 0x80;
        vtype = 1;
        tp++;
    } else if (c == '%') {
        tp++;
    }
    if (var_fn) {
        n1 |= 0x80;
        var_fn = 0;
    } else if (skip_sp() == '(') {
        c = vtype;
        p = array_ref(n2 << 8 | n1);
        vtype = c;
        return p;
    }
    p = PTR(RAMW(V_PROG_END));
    end = PTR(RAMW(V_ARR_START));
    for (; p < end; p += 6)
        if (p[0] == n1 && p[1] == n2) return p + 2;
    if (!create) return (uint8_t *)var_zero;
    mem_room(6);
    memmove(end + 6, end, RAMW(V_ARR_END) - RAMW(V_ARR_START));
    RAMW(V_ARR_START) += 6;
    RAMW(V_ARR_END) += 6;
    end[0] = n1;
    end[1] = n2;
    memset(end + 2, 0, 4);
    return end + 2;
}
