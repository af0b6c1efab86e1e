/* The functions of fp.s for the native build: SQR, ^, LOG, EXP, SIN, COS,
   TAN and ATN, the same steps on the same arithmetic, so that both give
   the same numbers. */
#ifdef TARN_HOST
#include "basic.h"

static const num_t c_one = NUM_ONE;
static const num_t c_half = 0x80000000UL;
static const num_t c_sqrt_half = 0x803504F3UL;
static const num_t c_ln2 = 0x80317218UL;
static const num_t c_log2e = 0x8138AA3BUL;
static const num_t c_two_pi = 0x83490FDBUL;
static const num_t c_half_pi = 0x81490FDBUL;
static const num_t c_pi6 = 0x80060A92UL;
static const num_t c_sqrt3 = 0x815DB3D7UL;
static const num_t c_quarter = 0x7F000000UL;
/* 2/9 2/7 2/5 2/3 2: ln((1+s)/(1-s)) / s in s^2 */
static const num_t c_log[] = {0x7E638E39UL, 0x7F124925UL, 0x7F4CCCCDUL, 0x802AAAABUL, 0x82000000UL};
/* ln2^n / n!, n = 7..0: 2^f */
static const num_t c_exp[] = {0x707FE5FEUL, 0x74218489UL, 0x772EC3FFUL, 0x7A1D955BUL,
                              0x7C635847UL, 0x7E75FDF0UL, 0x80317218UL, 0x81000000UL};
/* (-1)^k (2 pi)^(2k+1) / (2k+1)!, k = 5..0: sin(2 pi u) / u in u^2 */
static const num_t c_sin[] = {0x84F183A8UL, 0x86283C1AUL, 0x87996966UL,
                              0x872335E3UL, 0x86A55DE7UL, 0x83490FDBUL};
/* (-1)^k / (2k+1), k = 5..0: atn(x) / x in x^2 */
static const num_t c_atn[] = {0x7DBA2E8CUL, 0x7D638E39UL, 0x7E924925UL,
                              0x7E4CCCCDUL, 0x7FAAAAABUL, 0x81000000UL};

#define NEGATIVE(p) (NUM_HI(p) & 0x80)

/* scratch numbers: the functions do not nest */
static num_t m_x, m_t, m_z, m_y;

/* facc = the polynomial c[0] z^(n-1) + ... + c[n-1] in z = facc */
static void poly(const num_t *c, uint8_t n) {
    fp_store(&m_z);
    fp_load(c);
    while (--n) {
        fp_mul(&m_z);
        fp_add(++c);
    }
}

/* facc = x * p(x^2) */
static void odd_poly(const num_t *c, uint8_t n) {
    fp_store(&m_x);
    fp_mul(&m_x);
    poly(c, n);
    fp_mul(&m_x);
}

/* Newton's steps from half the exponent */
void fp_sqr(void) {
    uint8_t i;
    if (NEGATIVE(&facc)) bas_error(E_FC);
    if (!facc) return;
    fp_store(&m_x);
    NUM_EXP(&facc) = (NUM_EXP(&facc) >> 1) + 64;
    for (i = 0; i < 5; i++) {
        fp_store(&m_t);
        fp_load(&m_x);
        fp_divr(&m_t);
        fp_add(&m_t);
        NUM_EXP(&facc)--;
    }
}

/* Whole exponents up to 63 by multiplying, so that results that fit are
   exact; others through LOG and EXP. */
void fp_pow(const num_t *base) {
    uint8_t n;
    fp_store(&m_y); /* the exponent, kept through LOG and EXP */
    fp_load(base);
    fp_store(&m_t);
    fp_load(&m_y);
    fp_fix();
    if (!fp_cmp(&m_y)) {
        if (NUM_EXP(&m_y) < 0x87) {
            NUM_HI(&facc) &= 0x7F;
            n = (uint8_t)fp_word();
            fp_load(&c_one);
            while (n--) fp_mul(&m_t);
            if (NEGATIVE(&m_y)) fp_div(&c_one);
            return;
        }
        /* a larger whole y: a negative x gives -(|x|^y) when y is odd */
        if (NEGATIVE(&m_t)) {
            uint32_t m = (m_y & 0x7FFFFF) | 0x800000;
            NUM_HI(&m_t) &= 0x7F;
            if (NUM_EXP(&m_y) < 152 && (m >> (152 - NUM_EXP(&m_y))) & 1) {
                fp_load(&m_t);
                fp_log();
                fp_mul(&m_y);
                fp_exp();
                fp_neg();
                return;
            }
        }
    }
    if (!m_t) {
        if (NEGATIVE(&m_y)) bas_error(E_DZ);
        facc = 0;
        return;
    }
    fp_load(&m_t);
    fp_log();
    fp_mul(&m_y);
    fp_exp();
}

/* ln(f * 2^k) = k ln2 + ln f, f near 1, by the series of ln((1+s)/(1-s)) */
void fp_log(void) {
    int8_t k;
    if (!facc || NEGATIVE(&facc)) bas_error(E_FC);
    k = NUM_EXP(&facc) - 128;
    NUM_EXP(&facc) = 128;
    if (fp_cmp(&c_sqrt_half) > 0) {
        NUM_EXP(&facc)++;
        k--;
    }
    fp_store(&m_x);
    fp_add(&c_one);
    fp_store(&m_t);
    fp_load(&c_one);
    fp_sub(&m_x); /* f - 1 */
    fp_divr(&m_t);
    odd_poly(c_log, 5);
    fp_store(&m_t);
    fp_from_int(k);
    fp_mul(&c_ln2);
    fp_add(&m_t);
}

/* e^x = 2^n 2^f with n whole and f within 1/2 */
void fp_exp(void) {
    int16_t e;
    fp_mul(&c_log2e);
    if (NUM_EXP(&facc) > 0x88) { /* 2^256 and beyond */
        if (!NEGATIVE(&facc)) bas_error(E_OV);
        facc = 0;
        return;
    }
    fp_store(&m_t);
    fp_add(&c_half);
    fp_int();
    fp_store(&m_x);
    e = (int16_t)fp_word();
    fp_load(&m_x);
    fp_sub(&m_t);
    poly(c_exp, 8);
    e += NUM_EXP(&facc);
    if (e > 255) bas_error(E_OV);
    if (e <= 0) e = facc = 0;
    NUM_EXP(&facc) = (uint8_t)e;
}

/* in turns, folded into a quarter turn either side of 0 */
void fp_sin(void) {
    fp_divr(&c_two_pi);
    fp_store(&m_t);
    fp_int();
    fp_sub(&m_t); /* u - INT(u), 0 to 1 */
    if (fp_cmp(&c_half) < 0) {
        fp_sub(&c_one);
        fp_neg(); /* -1/2 to 0 */
    }
    if (fp_cmp(&c_quarter) < 0) {
        fp_sub(&c_half); /* 1/4 to 1/2: 1/2 - u */
    } else {
        fp_neg();
        if (fp_cmp(&c_quarter) < 0) fp_sub(&c_half); /* -1/2 to -1/4: -1/2 - u */
        fp_neg();
    }
    odd_poly(c_sin, 6);
}

void fp_cos(void) {
    fp_add(&c_half_pi);
    fp_sin();
}

static num_t m_s;

void fp_tan(void) {
    fp_store(&m_s);
    fp_cos();
    fp_store(&m_y);
    fp_load(&m_s);
    fp_sin();
    fp_divr(&m_y);
}

/* atn x = pi/2 - atn(1/x), and pi/6 + atn((x sqrt3 - 1) / (x + sqrt3)) */
void fp_atn(void) {
    uint8_t neg = NEGATIVE(&facc), inv = 0, sixth = 0;
    NUM_HI(&facc) &= 0x7F;
    if (fp_cmp(&c_one) < 0) {
        inv = 1;
        fp_div(&c_one);
    }
    if (NUM_EXP(&facc) > 0x7E) { /* above 1/4: tan(pi/12) is 0.268 */
        sixth = 1;
        fp_store(&m_s);
        fp_add(&c_sqrt3);
        fp_store(&m_z);
        fp_load(&m_s);
        fp_mul(&c_sqrt3);
        fp_sub(&c_one);
        fp_neg();
        fp_divr(&m_z);
    }
    odd_poly(c_atn, 6);
    if (sixth) fp_add(&c_pi6);
    if (inv) fp_sub(&c_half_pi);
    if (neg) fp_neg();
}
#endif
