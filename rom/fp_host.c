/* The arithmetic of fp.s for the native build, on the host's doubles:
   each result is the exact one rounded once to 24 bits, as fp.s rounds,
   so both give the same numbers (doubles hold every sum, product and
   quotient of two of these closely enough for that). */
#ifdef TARN_HOST
#include <math.h>
#include <string.h>

#include "basic.h"

/* Unpacks four-byte numbers into doubles, computes on those and packs the result back into facc,
   the accumulator the operations share. get and put are the two ends of that path, and the binary
   operations take their other operand through p. num_parse builds a number digit by digit and
   scales it at the end; num_format goes the other way through fp_digits, which uses up facc. */
static double get(const num_t *p) {
    uint8_t b[4];
    memcpy(b, p, 4);
    if (!b[3]) return 0;
    /* The sign sits where the mantissa's leading 1 belongs, so that 1 is put back; 152 is the
       exponent's bias of 128 plus 24 mantissa bits. 0x84200000 gives 0xA00000 * 2^-20 = 10. */
    return ldexp((double)((uint32_t)(b[2] | 0x80) << 16 | b[1] << 8 | b[0]), b[3] - 152) *
           (b[2] & 0x80 ? -1 : 1);
}

static void put(double v) {
    int e;
    double m;
    uint32_t mi;
    uint8_t b[4];
    if (v == 0) {
        facc = 0;
        return;
    }
    m = frexp(fabs(v), &e);
    mi = (uint32_t)nearbyint(ldexp(m, 24));
    /* Rounding up a mantissa of all ones gives 2^24, one bit too many. */
    if (mi == 1u << 24) {
        mi >>= 1;
        e++;
    }
    e += 128;
    /* Overflow is raised before facc is written; underflow below quietly gives 0. */
    if (e > 255) bas_error(E_OV);
    if (e <= 0) {
        facc = 0;
        return;
    }
    b[0] = (uint8_t)mi;
    b[1] = (uint8_t)(mi >> 8);
    b[2] = (uint8_t)(((mi >> 16) & 0x7F) | (v < 0 ? 0x80 : 0));
    b[3] = (uint8_t)e;
    memcpy(&facc, b, 4);
}

void fp_add(const num_t *p) {
    put(get(p) + get(&facc));
}
void fp_sub(const num_t *p) {
    put(get(p) - get(&facc));
}
void fp_mul(const num_t *p) {
    put(get(p) * get(&facc));
}
void fp_div(const num_t *p) {
    /* The divisor is facc here, but *p in fp_divr. */
    if (!get(&facc)) bas_error(E_DZ);
    put(get(p) / get(&facc));
}
void fp_divr(const num_t *p) {
    if (!get(p)) bas_error(E_DZ);
    put(get(&facc) / get(p));
}
/* The sign of *p against facc: -1 when *p is the smaller. */
int8_t fp_cmp(const num_t *p) {
    double a = get(p), b = get(&facc);
    return a < b ? -1 : a > b;
}
void fp_load(const num_t *p) {
    memcpy(&facc, p, 4);
}
void fp_store(num_t *p) {
    memcpy(p, &facc, 4);
}
void fp_neg(void) {
    put(-get(&facc));
}
void fp_from_int(int16_t v) {
    put(v);
}
void fp_from_word(uint16_t v) {
    put(v);
}
uint16_t fp_word(void) {
    double v = trunc(get(&facc));
    if (fabs(v) > 65535) bas_error(E_FC);
    /* Negative values wrap: -1 gives 65535. */
    return (uint16_t)(int32_t)v;
}
void fp_int(void) {
    put(floor(get(&facc)));
}
void fp_fix(void) {
    put(trunc(get(&facc)));
}
void fp_digit(uint8_t d) {
    static const num_t ten = 0x84200000UL;
    fp_mul(&ten);
    put(get(&facc) + d);
}
void fp_scale10(int8_t e) {
    static const num_t ten = 0x84200000UL, one = 0x81000000UL;
    num_t v;
    while (e) {
        int8_t k = e < 0 ? -e : e, i;
        /* 10^10 is the largest power of ten that 24 bits hold exactly (5^10 < 2^24), so building
           it in facc loses nothing. An exponent of 13 is applied as 10, then 3. */
        if (k > 10) k = 10;
        fp_store(&v);
        fp_load(&one);
        for (i = 0; i < k; i++) fp_mul(&ten);
        if (e > 0) {
            fp_mul(&v);
            e -= k;
        } else {
            fp_div(&v);
            e += k;
        }
    }
}
/* Scales the magnitude to 100000 up to 999999 and returns how many digits stand before the point:
   12 becomes 120000 and gives 2. facc must not be 0, or the second loop would never end. */
int8_t fp_digits(char *d) {
    static const num_t e5 = 0x91435000UL, e6 = 0x94742400UL, ten = 0x84200000UL,
                       half = 0x80000000UL;
    int8_t e = 6, i;
    uint32_t n;
    put(fabs(get(&facc)));
    while (fp_cmp(&e6) <= 0) {
        fp_divr(&ten);
        e++;
    }
    while (fp_cmp(&e5) > 0) {
        fp_mul(&ten);
        e--;
    }
    fp_add(&half);
    n = (uint32_t)get(&facc);
    for (i = 5; i > 0; i--) {
        d[i] = (char)('0' + n % 10);
        n /= 10;
    }
    /* Rounding can make n 1000000, which leaves ':' here; num_format turns that into '1' and
       raises e. */
    d[0] = (char)('0' + n);
    return e;
}
/* Reads a number ("12", "-1.5", ".25E-3") into facc; returns the
   characters used, 0 when there is no number. */
uint8_t num_parse(uint8_t *p) {
    uint8_t *s = p, *q;
    uint8_t any = 0, neg = 0, point = 0, x;
    int16_t e = 0;
    facc = 0;
    while (*p == ' ') p++;
    if (*p == '-' || *p == T_MINUS) {
        neg = 1;
        p++;
    } else if (*p == '+' || *p == T_PLUS) {
        p++;
    }
    for (;; p++) {
        if (is_digit(*p)) {
            fp_digit(*p - '0');
            /* The digits gather as a whole number while e counts those after the point: "-1.5"
               gives 15 and -1. */
            e -= point;
            any = 1;
        } else if (*p == '.' && !point) {
            point = 1;
        } else {
            break;
        }
    }
    if (!any) return 0;
    /* an exponent only when digits follow the E */
    if (*p == 'E') {
        q = p + 1;
        point = 0;
        if (*q == '-' || *q == T_MINUS) {
            point = 1;
            q++;
        } else if (*q == '+' || *q == T_PLUS) {
            q++;
        }
        if (is_digit(*q)) {
            x = 0;
            while (is_digit(*q)) {
                if (x < 100) x = x * 10 + (*q - '0');
                q++;
            }
            e += point ? -x : x;
            p = q;
        }
    }
    /* fp_scale10 takes an int8_t, so e is held within its range. */
    if (e > 99) e = 99;
    if (e < -99) e = -99;
    fp_scale10((int8_t)e);
    if (neg) fp_neg();
    return (uint8_t)(p - s);
}

/* As the machine's BASIC prints: a space or '-', up to six significant
   digits, and the exponent form below .01 and from 1000000 up. */
void num_format(char *o) {
    char d[6];
    int8_t e, n, i;
    *o++ = (NUM_HI(&facc) & 0x80) ? '-' : ' ';
    if (!facc) {
        *o++ = '0';
    } else {
        /* The sign had to be written first, since fp_digits drops it from facc. */
        e = fp_digits(d);
        if (d[0] > '9') {
            d[0] = '1';
            e++;
        }
        for (n = 6; d[n - 1] == '0'; n--) {
        }
        if (e > 6 || e < -1) {
            *o++ = d[0];
            /* 1234567 comes as 123457 with e = 7 and prints as 1.23457E+06. */
            if (n > 1) *o++ = '.';
            for (i = 1; i < n; i++) *o++ = d[i];
            *o++ = 'E';
            *o++ = --e < 0 ? '-' : '+';
            if (e < 0) e = -e;
            *o++ = '0' + e / 10;
            *o++ = '0' + e % 10;
        } else {
            if (e <= 0) {
                *o++ = '.';
                for (; e < 0; e++) *o++ = '0';
            }
            /* Zeros fill up to the point: 1200 has n = 2, e = 4. With 12.5 the point goes in at i
               = 2; when e is 0 it is already out. */
            for (i = 0; i < n || i < e; i++) {
                if (i == e && e) *o++ = '.';
                *o++ = i < n ? d[i] : '0';
            }
        }
    }
    *o = 0;
}
#endif
