/* Variables, arrays and the string space with its garbage collection.
   Most of it is the C twin of vars.s and str_gc.s, which the native build
   runs. */
#include <string.h>

#include "basic.h"

uint8_t *str_ptr;  /* lowest byte in use in the string space */
uint8_t *str_temp; /* newest temporary string, adoptable by an assignment */
const uint8_t var_zero[4] = {0, 0, 0, 0};

/* The string space's allocation and collection; the ROM runs str_gc.s,
   and a test holds the two collections to the same bytes. */
#ifdef TARN_HOST
uint8_t slen;
uint8_t *sptr;
struct StrRoot *str_roots;

void str_hold(struct StrRoot *r) {
    r->len = slen;
    r->addr = ADDR(sptr);
    r->next = str_roots;
    str_roots = r;
}

void str_drop(void) {
    str_roots = str_roots->next;
}

void str_cat(struct StrRoot *r) {
    uint8_t *q;
    if (r->len + slen > 255) bas_error(E_LS);
    q = str_alloc(r->len + slen);
    memcpy(q, PTR(r->addr), r->len);
    memcpy(q + r->len, sptr, slen);
    slen += r->len;
    sptr = q;
    str_roots = r->next;
}

static uint8_t str_fits(uint8_t len) {
    return (uint16_t)(ADDR(str_ptr) - RAMW(V_STR_START)) >= len;
}

uint8_t *str_alloc(uint8_t len) {
    if (!str_fits(len)) {
        str_gc();
        if (!str_fits(len)) bas_error(E_OS);
    }
    str_ptr -= len;
    str_temp = str_ptr;
    return str_ptr;
}

void str_idle(void) {
    str_roots = 0;
    slen = 0;
    str_temp = 0;
    if (ADDR(str_ptr) - RAMW(V_STR_START) < 256) str_gc();
}

static uint16_t gc_top, gc_end, gc_from;
static uint8_t gc_len, gc_moved;

/* One descriptor (length, address); returns its address after the move.
   Within the block moved last it goes with it; not moved yet and in the
   string space, it is the next block when it ends higher than the one so
   far, or as high and is longer. */
static uint16_t gc_visit(uint8_t len, uint16_t a) {
    uint16_t off = (uint16_t)(a - gc_from), end;
    if (!len) return a;
    if (off < gc_moved) return (uint16_t)(gc_top + off);
    if (a < ADDR(str_ptr) || a >= gc_top) return a;
    end = (uint16_t)(a + len);
    if (end > gc_end || (end == gc_end && len > gc_len)) {
        gc_end = end;
        gc_len = len;
    }
    return a;
}

static void gc_desc(uint8_t *d) {
    RD16(d + 1) = gc_visit(d[0], RD16(d + 1));
}

/* Visits every string descriptor: the variables, the arrays, the string
   value and the strings C holds, in that order. */
static void gc_scan(void) {
    uint8_t *p = PTR(RAMW(V_PROG_END));
    uint8_t *end = PTR(RAMW(V_ARR_START));
    struct StrRoot *r;
    for (; p < end; p += 6)
        if (p[1] & 0x80) gc_desc(p + 2);
    end = PTR(RAMW(V_ARR_END));
    while (p < end) {
        uint16_t size = RD16(p + 2);
        if (p[1] & 0x80) {
            uint8_t *e = p + 5 + 2 * p[4];
            for (; e < p + size; e += 4) gc_desc(e);
        }
        p += size;
    }
    if (slen) sptr = PTR(gc_visit(slen, ADDR(sptr)));
    for (r = str_roots; r; r = r->next) r->addr = gc_visit(r->len, r->addr);
}

/* Moves the strings still in use to the top of the string space, the
   one that ends highest first, so that each move goes up (or stays). */
void str_gc(void) {
    gc_top = RAMW(V_MEM_TOP);
    gc_moved = 0;
    for (;;) {
        gc_end = 0;
        gc_scan();
        if (!gc_end) break;
        gc_moved = gc_len;
        gc_from = (uint16_t)(gc_end - gc_len);
        gc_top = (uint16_t)(gc_top - gc_len);
        memmove(PTR(gc_top), PTR(gc_from), gc_len);
    }
    str_ptr = PTR(gc_top);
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

/* The ROM's var_ref, array_ref and mem_room are in vars.s. */
#ifdef TARN_HOST
/* bytes is at most 64013 (the largest array), so nothing here wraps */
static void mem_room(uint16_t bytes) {
    if ((uint16_t)(bytes + 64) > (uint16_t)(RAMW(V_STR_START) - STACK_RESERVE - RAMW(V_ARR_END)))
        bas_error(E_OM);
}
#endif

uint8_t dim_mode;

/* An element of the array with the given name (subscripts at tp),
   created with 11 per dimension when first used, or with the given sizes
   under DIM. What is used after the subscripts (which may hold other
   arrays) is static: sdcc reaches that with fewer bytes. */
#ifdef TARN_HOST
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

#endif

uint8_t var_fn;

/* Parses a variable at tp; returns its 4-byte value. A simple variable
   that does not exist yet reads as 0 or "" and is created only when
   create is set, so reading never moves the variables. With var_fn set
   the name is a DEF FN function's, kept among the simple variables with
   bit 7 of its first letter set. */
#ifdef TARN_HOST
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
    if (c == '%') {
        tp++;
    } else {
        /* "$", or a name without one whose letter DEFSTR made a string's */
        if (c == '$') {
            tp++;
            c = 1;
        } else {
            c = RAM8(V_DEFTYPE - 'A' + n1);
        }
        if (c) {
            n2 |= 0x80;
            vtype = 1;
        }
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
#endif
