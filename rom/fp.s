; TARN free ROM: BASIC's single-precision numbers.
;
; A number is 4 bytes: the mantissa's low, middle and high byte, then the
; exponent biased by 128. The mantissa is a fraction 0.1xxx in binary; its
; top bit, always 1, holds the sign instead. Exponent 0 is the number 0,
; whose other bytes are 0 too. Every result is rounded to the nearest
; number, ties to the even one, from 8 more bits and a sticky bit, so the
; results are those of IEEE single precision within this exponent range.
;
; The C side calls these with sdcc's register convention: a pointer in
; HL, a byte in A; results in A (byte) or DE (word). The accumulator is
; the C variable facc.

        .module fp
        .globl  _facc, _bas_error
        .globl  _fp_add, _fp_sub, _fp_mul, _fp_div, _fp_divr, _fp_cmp, _fp_neg
        .globl  _fp_from_int, _fp_from_word, _fp_word, _fp_int, _fp_fix
        .globl  _fp_digit, _fp_scale10, _fp_digits, _fp_load, _fp_store
        .globl  _num_parse, _num_format
        .globl  chalf, dbuf, fscr            ; for PRINT USING
        .globl  _fp_sqr, _fp_pow, _fp_log, _fp_exp, _fp_sin, _fp_cos, _fp_tan, _fp_atn

E_FC    = 4
E_OV    = 5
E_DZ    = 10

        .area   _D_fp
; Two unpacked operands: guard byte, mantissa low to high (top bit set),
; exponent, sign (0 or 0x80).
xg:     .ds     1
x0:     .ds     1
x1:     .ds     1
x2:     .ds     1
xe:     .ds     1
xs:     .ds     1
yg:     .ds     1
y0:     .ds     1
y1:     .ds     1
y2:     .ds     1
ye:     .ds     1
ys:     .ds     1
rr0:    .ds     4       ; product or quotient
tmp:    .ds     4
dexp:   .ds     1
dbuf:   .ds     6       ; digits being printed
pneg:   .ds     1       ; number being read: '-' seen,
pexp:   .ds     1       ; its decimal exponent,
pany:   .ds     1       ; digits seen,
ppoint: .ds     1       ; '.' seen
fscr:                   ; scratch numbers of the functions (they do not nest)
fx:     .ds     4
ft:     .ds     4
fz:     .ds     4
fy:     .ds     4
fs:     .ds     4
ppoly:  .ds     2       ; next coefficient
npoly:  .ds     1       ; coefficients left

        .area   _FPBASE

; Y = *HL, X = facc
load:   push    hl
        ld      hl, #_facc
        ld      de, #xg
        call    unpack
        pop     hl
        ld      de, #yg
; the number at HL unpacked to DE
unpack: xor     a
        ld      (de), a
        inc     de
        ldi
        ldi
        ld      a, (hl)
        push    af
        or      #0x80
        ld      (de), a
        inc     de
        inc     hl
        ldi
        pop     af
        and     #0x80
        ld      (de), a
        ret

; X = *HL, Y = facc
loadr:  ld      de, #xg
        call    unpack
        ld      hl, #_facc
        ld      de, #yg
        jr      unpack

; (HL) += (DE), B bytes, lowest first
addm:   or      a
1$:     ld      a, (de)
        adc     a, (hl)
        ld      (hl), a
        inc     hl
        inc     de
        djnz    1$
        ret

; (DE) -= (HL), B bytes, lowest first; carry set on a borrow
subm:   or      a
1$:     ld      a, (de)
        sbc     a, (hl)
        ld      (de), a
        inc     hl
        inc     de
        djnz    1$
        ret

; B bytes from HL (lowest) shifted left, carry in
rlm:    rl      (hl)
        inc     hl
        djnz    rlm
        ret

; the 4 bytes ending at HL (highest) shifted right, carry in; a bit that
; falls out stays as bit 0 of the lowest byte (the sticky bit)
rr4s:   ld      b, #4
1$:     rr      (hl)
        dec     hl
        djnz    1$
        inc     hl
        ret     nc
        set     0, (hl)
        ret

fzero:  ld      hl, #0
        ld      (_facc), hl
        ld      (_facc+2), hl
        ret

; X normalized, rounded and stored into facc, with the exponent in DE
; (signed) and the sign in xs
finish: ld      hl, (xg)
        ld      a, h
        or      l
        ld      hl, (x1)
        or      h
        or      l
        jp      z, fzero
1$:     ld      a, (x2)
        add     a, a
        jr      c, 2$
        dec     de
        ld      hl, #xg
        ld      b, #4
        call    rlm
        jr      1$
2$:     ld      a, (xg)
        add     a, a
        jr      nc, 4$          ; below half
        jr      nz, 3$          ; above half
        ld      a, (x0)
        rra
        jr      nc, 4$          ; a tie, already even
3$:     ld      hl, #x0
        inc     (hl)
        jr      nz, 4$
        inc     hl
        inc     (hl)
        jr      nz, 4$
        inc     hl
        inc     (hl)
        jr      nz, 4$
        ld      (hl), #0x80
        inc     de
4$:     ld      a, d
        or      a
        jr      nz, 5$
        or      e
        jp      z, fzero        ; too small: 0
        ld      hl, (x0)
        ld      (_facc), hl
        ld      a, (x2)
        and     #0x7F
        ld      hl, #xs
        or      (hl)
        ld      l, a
        ld      h, e
        ld      (_facc+2), hl
        ret
5$:     bit     7, d
        jr      nz, fzero
        ld      a, #E_OV
        jp      _bas_error

; the 6 bytes of X and Y exchanged
swap:   ld      hl, #xg
        ld      de, #yg
        ld      b, #6
1$:     ld      a, (de)
        ld      c, (hl)
        ld      (hl), a
        ld      a, c
        ld      (de), a
        inc     hl
        inc     de
        djnz    1$
        ret


        .area   _FPSHR

; the 4 bytes ending at HL (highest) shifted right A places, 32 at most,
; whole bytes first; what falls out stays as the sticky bit
shr:    cp      #33
        jr      c, 1$
        ld      a, #32
1$:     cp      #8
        jr      c, 3$
        push    af
        push    hl
        dec     hl
        dec     hl
        dec     hl
        ld      a, (hl)         ; the byte that falls out
        or      a
        jr      z, 2$
        ld      a, #1
2$:     ld      d, h
        ld      e, l
        inc     hl
        ld      bc, #3
        ldir
        ex      de, hl
        ld      (hl), #0
        dec     hl
        dec     hl
        dec     hl
        or      (hl)
        ld      (hl), a
        pop     hl
        pop     af
        sub     #8
        jr      1$
3$:     or      a
        ret     z
        ld      c, a
4$:     push    hl
        or      a
        call    rr4s
        pop     hl
        dec     c
        jr      nz, 4$
        ret

        .area   _FPADD

; facc = *HL - facc
_fp_sub:
        push    hl
        call    _fp_neg
        pop     hl
; facc = *HL + facc
_fp_add:
        push    hl
        inc     hl
        inc     hl
        inc     hl
        ld      a, (hl)
        pop     hl
        or      a
        ret     z
        ld      a, (_facc+3)
        or      a
        jr      nz, 1$
        ld      de, #_facc
        ld      bc, #4
        ldir
        ret
1$:     call    load
        ld      hl, #ye
        ld      a, (xe)
        cp      (hl)
        call    c, swap         ; X has the larger exponent
        ld      hl, #ye
        ld      a, (xe)
        sub     (hl)
        ld      hl, #y2
        call    shr
        ld      a, (xe)
        ld      e, a
        ld      d, #0
        push    de
        ld      a, (xs)
        ld      hl, #ys
        xor     (hl)
        ld      hl, #xg
        ld      de, #yg
        ld      b, #4
        jp      m, 6$
        call    addm
        pop     de
        jp      nc, finish
        inc     de
        ld      hl, #x2
        call    rr4s
        jp      finish
6$:     ex      de, hl
        call    subm
        pop     de
        jp      nc, finish
        ; Y was the larger (equal exponents): negate the difference
        ld      hl, #xg
        ld      b, #4
        or      a
7$:     ld      a, #0
        sbc     a, (hl)
        ld      (hl), a
        inc     hl
        djnz    7$
        ld      a, (xs)
        xor     #0x80
        ld      (xs), a
        jp      finish


        .area   _FPMUL

; facc = *HL * facc
_fp_mul:
        call    load
        ld      a, (xe)
        or      a
        jp      z, fzero
        ld      a, (ye)
        or      a
        jp      z, fzero
        call    sign
        ld      hl, #0
        ld      (rr0), hl
        ld      (rr0+2), hl
        ld      c, #24
1$:     ld      hl, #x2         ; next multiplier bit
        srl     (hl)
        dec     hl
        rr      (hl)
        dec     hl
        rr      (hl)
        jr      nc, 2$
        ld      hl, #rr0+1
        ld      de, #y0
        ld      b, #3
        call    addm
2$:     ld      hl, #rr0+3
        call    rr4s
        dec     c
        jr      nz, 1$
        ld      a, (ye)
        ld      hl, #-128
        jp      result

sign:   ld      hl, #ys
        ld      a, (xs)
        xor     (hl)
        ld      (xs), a
        ret

; rr0 into X; DE = xe + A + HL; then finish
result: ld      e, a
        ld      d, #0
        add     hl, de
        ld      a, (xe)
        ld      e, a
        add     hl, de
        push    hl
        ld      hl, #rr0
        ld      de, #xg
        ld      bc, #4
        ldir
        pop     de
        jp      finish


        .area   _FPDIV

; facc = facc / *HL
_fp_divr:
        call    loadr
        jr      divxy
; facc = *HL / facc
_fp_div:
        call    load
divxy:  ld      a, (xe)
        or      a
        ld      a, #E_DZ
        jp      z, _bas_error
        ld      a, (ye)
        or      a
        jp      z, fzero
        call    sign
        ; the exponent, ye - xe + 129
        ld      a, (ye)
        ld      e, a
        ld      d, #0
        ld      hl, #129
        add     hl, de
        ld      a, (xe)
        ld      e, a
        or      a
        sbc     hl, de
        push    hl
        ; remainder in C:H:L, divisor in B:D:E; the quotient's 32 bits
        ; go in at the bottom of rr0 until the 1 put there comes out
        ld      hl, #1
        ld      (rr0), hl
        dec     l
        ld      (rr0+2), hl
        ld      de, (x0)
        ld      a, (x2)
        ld      b, a
        ld      hl, (y0)
        ld      a, (y2)
        ld      c, a
1$:     or      a
        sbc     hl, de
        ld      a, c
        sbc     a, b
        jr      nc, 2$
        add     hl, de          ; does not fit: bit 0
        or      a
        jr      4$
2$:     ld      c, a            ; fits: bit 1
        scf
4$:     push    hl
        ld      hl, (rr0)
        adc     hl, hl
        ld      (rr0), hl
        ld      hl, (rr0+2)
        adc     hl, hl
        ld      (rr0+2), hl
        pop     hl
        jr      c, 6$
        add     hl, hl
        rl      c
        jr      nc, 1$
        or      a               ; 25 bits: fits for sure
        sbc     hl, de
        ld      a, c
        sbc     a, b
        ld      c, a
        scf
        jr      4$
6$:     ld      a, h            ; a remainder left: sticky bit
        or      l
        or      c
        jr      z, 3$
        ld      hl, #rr0
        set     0, (hl)
3$:     pop     hl
        xor     a
        ld      (xe), a
        jp      result


        .area   _FPCMP

; A = sign of (*HL - facc): -1, 0 or 1
_fp_cmp:
        ld      de, #_facc+2
        inc     hl
        inc     hl
        ld      a, (de)
        xor     (hl)
        ld      a, (hl)
        jp      m, 3$           ; signs differ: the sign of *HL decides
        ld      c, a
        inc     hl
        inc     de
        ld      b, #4
1$:     ld      a, (de)
        cp      (hl)
        jr      nz, 2$
        dec     hl
        dec     de
        djnz    1$
        xor     a
        ret
2$:     ccf                     ; set when *HL is the smaller in size
        sbc     a, a
        or      #1
        bit     7, c
        ret     z
        neg
        ret
3$:     rla
        sbc     a, a
        or      #1
        ret

; facc = -facc
_fp_neg:
        ld      hl, #_facc+3
        ld      a, (hl)
        or      a
        ret     z
        dec     hl
        ld      a, (hl)
        xor     #0x80
        ld      (hl), a
        ret

        .area   _FPINT

; facc = HL (signed)
_fp_from_int:
        bit     7, h
        jr      z, _fp_from_word
        ex      de, hl
        ld      hl, #0
        or      a
        sbc     hl, de
        ld      a, #0x80
        jr      fw
; facc = HL (unsigned)
_fp_from_word:
        xor     a
fw:     ld      (xs), a
        ld      (x1), hl
        ld      hl, #0
        ld      (xg), hl
        ld      de, #144
        jp      finish

; X = facc shifted right until x0..x2 hold its whole part (exponent below
; 152); xg is nonzero when a fraction was dropped
toint:  ld      hl, #_facc
        ld      de, #xg
        call    unpack
        ld      a, #152
        ld      hl, #xe
        sub     (hl)
        ld      hl, #x2
        jp      shr

; DE = facc toward zero, as 16 bits; -65535 to 65535, else ?FC
_fp_word:
        ld      a, (_facc+3)
        cp      #145
        ld      a, #E_FC
        jp      nc, _bas_error
        call    toint
        ld      de, (x0)
        ld      a, (xs)
        or      a
        ret     z
        ld      hl, #0
        sbc     hl, de
        ex      de, hl
        ret

; facc toward zero (FIX) or down (INT)
_fp_fix:
        xor     a
        jr      fix
_fp_int:
        ld      a, #0x80
fix:    ld      hl, #_facc+3
        ld      c, a
        ld      a, (hl)
        cp      #152
        ret     nc              ; no fraction
        push    bc
        call    toint
        pop     bc
        ld      a, (xs)
        and     c
        jr      z, 3$
        ld      a, (xg)
        or      a
        jr      z, 3$
        ld      hl, #x0         ; negative with a fraction: one further down
        inc     (hl)
        jr      nz, 3$
        inc     hl
        inc     (hl)
        jr      nz, 3$
        inc     hl
        inc     (hl)
3$:     xor     a
        ld      (xg), a
        ld      de, #152
        jp      finish


        .area   _FPCOPY

; *HL = facc
_fp_store:
        ex      de, hl
        ld      hl, #_facc
        jr      copy4
; facc = *HL
_fp_load:
        ld      de, #_facc
copy4:  ld      bc, #4
        ldir
        ret


        .area   _FPDIG

; facc = facc * 10 + A
_fp_digit:
        push    af
        ld      hl, #c10
        call    _fp_mul
        ld      hl, #tmp
        call    _fp_store
        pop     af
        ld      l, a
        ld      h, #0
        call    _fp_from_word
        ld      hl, #tmp
        jp      _fp_add

; facc = facc * 10 ^ A (A signed), by powers of at most 10^10, which are
; exact: one rounding for most numbers as they are written
_fp_scale10:
        or      a
        ret     z
        push    af
        ld      hl, #tmp
        call    _fp_store
        ld      hl, #c_one
        call    _fp_load
        pop     af
        ld      c, a
        or      a
        jp      p, 1$
        neg
1$:     cp      #11
        jr      c, 2$
        ld      a, #10
2$:     ld      b, a            ; this step's power
        ld      a, c
        bit     7, c
        jr      nz, 3$
        sub     b
        jr      4$
3$:     add     a, b
4$:     push    af              ; what is left
        push    bc
5$:     push    bc
        ld      hl, #c10
        call    _fp_mul
        pop     bc
        djnz    5$
        pop     bc
        ld      hl, #tmp
        bit     7, c
        jr      nz, 6$
        call    _fp_mul
        jr      7$
6$:     call    _fp_div
7$:     pop     af
        jr      _fp_scale10


        .area   _FPDIGS

; The six significant digits of |facc| (nonzero) as characters at HL;
; returns the decimal exponent E with |facc| = 0.dddddd * 10 ^ E. The
; first digit is ':' when the value rounded up to 1000000. facc is lost.
_fp_digits:
        push    hl
        ld      hl, #_facc+2
        res     7, (hl)
        xor     a
        ld      (dexp), a
1$:     ld      hl, #c1e6
        call    _fp_cmp
        dec     a
        jr      z, 2$
        ld      hl, #c10
        call    _fp_divr
        ld      hl, #dexp
        inc     (hl)
        jr      1$
2$:     ld      hl, #c1e5
        call    _fp_cmp
        dec     a
        jr      nz, 3$
        ld      hl, #c10
        call    _fp_mul
        ld      hl, #dexp
        dec     (hl)
        jr      2$
3$:     ld      hl, #chalf
        call    _fp_add
        call    toint
        pop     hl
        ld      de, #pow10
        ld      c, #6
4$:     ld      (hl), #0x2F
5$:     inc     (hl)
        push    hl
        push    de
        ex      de, hl
        ld      de, #x0
        ld      b, #3
        call    subm
        pop     de
        pop     hl
        jr      nc, 5$
        push    hl
        push    de
        ld      hl, #x0
        ld      b, #3
        call    addm
        pop     de
        pop     hl
        inc     hl
        inc     de
        inc     de
        inc     de
        dec     c
        jr      nz, 4$
        ld      a, (dexp)
        add     a, #6
        ret

c10:    .db     0x00, 0x00, 0x20, 0x84
chalf:  .db     0x00, 0x00, 0x00, 0x80
c1e5:   .db     0x00, 0x50, 0x43, 0x91
c1e6:   .db     0x00, 0x24, 0x74, 0x94
pow10:  .db     0xA0, 0x86, 0x01, 0x10, 0x27, 0x00, 0xE8, 0x03, 0x00
        .db     0x64, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x01, 0x00, 0x00

        .area   _FPSIGN

; A sign at HL ('-', '+' or their tokens) is skipped; C = 0x80 for '-'
psign:  ld      a, (hl)
        ld      c, #0x80
        cp      #'-'
        jr      z, 1$
        cp      #0xCE
        jr      z, 1$
        ld      c, #0
        cp      #'+'
        jr      z, 1$
        cp      #0xCD
        ret     nz
1$:     inc     hl
        ret


        .area   _FPPARSE

; Reads a number ("12", "-1.5", ".25E-3") at HL into facc; A = the
; characters used, 0 when there is no number. An E belongs to the number
; only when digits follow it.
_num_parse:
        push    hl
        call    fzero
        pop     hl
        push    hl
1$:     ld      a, (hl)
        cp      #' '
        jr      nz, 2$
        inc     hl
        jr      1$
2$:     call    psign
        ld      a, c
        ld      (pneg), a
        xor     a
        ld      (pexp), a
        ld      (pany), a
        ld      (ppoint), a
3$:     ld      a, (hl)
        sub     #'0'
        cp      #10
        jr      nc, 4$
        push    hl
        call    _fp_digit
        pop     hl
        ld      a, (ppoint)
        ld      b, a
        ld      a, (pexp)
        sub     b
        jp      pe, 31$         ; no further than -128
        ld      (pexp), a
31$:    ld      a, #1
        ld      (pany), a
        inc     hl
        jr      3$
4$:     cp      #'.' - '0'
        jr      nz, 5$
        ld      a, (ppoint)
        or      a
        jr      nz, 5$
        inc     a
        ld      (ppoint), a
        inc     hl
        jr      3$
5$:     ld      a, (pany)
        or      a
        jr      z, 9$
        ld      a, (hl)
        cp      #'E'
        jr      nz, 8$
        push    hl
        inc     hl
        call    psign
        ld      b, #0
        ld      a, (hl)
        sub     #'0'
        cp      #10
        jr      nc, 7$
6$:     ld      a, (hl)
        sub     #'0'
        cp      #10
        jr      nc, 65$
        ld      e, a
        ld      a, b
        cp      #10
        ld      a, #100         ; that many is out of range anyway
        jr      nc, 61$
        ld      a, b
        add     a, a
        ld      d, a
        add     a, a
        add     a, a
        add     a, d
        add     a, e
61$:    ld      b, a
        inc     hl
        jr      6$
65$:    pop     de
        ld      a, c
        or      a
        ld      a, b
        jr      z, 66$
        neg
66$:    ld      b, a
        ld      a, (pexp)
        add     a, b
        jp      po, 67$
        ld      a, b            ; beyond the range: the exponent's sign decides
67$:    ld      (pexp), a
        jr      8$
7$:     pop     hl
8$:     push    hl
        ld      a, (pexp)
        call    _fp_scale10
        ld      a, (pneg)
        or      a
        call    nz, _fp_neg
        pop     hl
        pop     de
        or      a
        sbc     hl, de
        ld      a, l
        ret
9$:     pop     de
        xor     a
        ret


        .area   _FPFMT

; the next digit from DE, B of them left, or '0' when none are, at HL
digit:  ld      a, b
        or      a
        ld      a, #'0'
        jr      z, 1$
        ld      a, (de)
        inc     de
        dec     b
1$:     ld      (hl), a
        inc     hl
        ret

; facc as the machine's BASIC prints it at HL: a space or '-', up to six
; significant digits, and the exponent form below .01 and from 1000000
; up; NUL-terminated, 13 bytes at most. facc is lost.
_num_format:
        ld      a, (_facc+2)
        ld      (hl), #' '
        rla
        jr      nc, 1$
        ld      (hl), #'-'
1$:     inc     hl
        ld      a, (_facc+3)
        or      a
        jr      nz, 2$
        ld      (hl), #'0'
        inc     hl
        jr      fend
2$:     push    hl
        ld      hl, #dbuf
        call    _fp_digits
        ld      c, a
        ld      hl, #dbuf
        ld      a, (hl)
        cp      #':'
        jr      nz, 3$
        ld      (hl), #'1'
        inc     c
3$:     ld      hl, #dbuf+5     ; B = the digits up to the last nonzero
        ld      b, #6
4$:     ld      a, (hl)
        cp      #'0'
        jr      nz, 5$
        dec     hl
        djnz    4$
5$:     pop     hl
        ld      de, #dbuf
        ld      a, c
        inc     a
        cp      #8
        jr      nc, 20$         ; E outside -1 to 6
        bit     7, c
        jr      z, 7$
        ld      (hl), #'.'      ; .0ddd
        inc     hl
        ld      (hl), #'0'
        inc     hl
        jr      9$
7$:     ld      a, c            ; the whole part
        or      a
        jr      z, 8$
71$:    call    digit
        dec     c
        jr      nz, 71$
8$:     ld      a, b
        or      a
        jr      z, fend
        ld      (hl), #'.'
        inc     hl
9$:     ld      a, b
        or      a
        jr      z, fend
        call    digit
        jr      9$
20$:    call    digit           ; d.dddddE+xx
        ld      a, b
        or      a
        jr      z, 22$
        ld      (hl), #'.'
        inc     hl
21$:    call    digit
        ld      a, b
        or      a
        jr      nz, 21$
22$:    ld      (hl), #'E'
        inc     hl
        ld      a, c
        dec     a
        ld      (hl), #'+'
        jp      p, 23$
        ld      (hl), #'-'
        neg
23$:    inc     hl
        ld      b, #'0' - 1
24$:    inc     b
        sub     #10
        jr      nc, 24$
        add     a, #'0' + 10
        ld      (hl), b
        inc     hl
        ld      (hl), a
        inc     hl
fend:   ld      (hl), #0
        ret

; ---- functions ----
; They are written as runs of operations for frun: one byte each, the
; routine in the top 3 bits and the number in the low 5 (0-15 the
; constants at fconst, 16-31 the scratch numbers at fscr).
LD      = 0x00
ST      = 0x20
ADD     = 0x40
SUB     = 0x60                  ; facc = number - facc
MUL     = 0x80
DIV     = 0xA0                  ; facc = number / facc
DIVR    = 0xC0                  ; facc = facc / number
NEG     = 0xE0
END     = 0xFF
ONE     = 0
HALF    = 1
SQRTH   = 2
LN2     = 3
LOG2E   = 4
TWOPI   = 5
HALFPI  = 6
QUART   = 7
PI6     = 8
SQRT3   = 9
X       = 16
T       = 17
Z       = 18
Y       = 19
S       = 20

        .area   _FPRUN

; Runs the operations in the bytes after the call up to END, and returns
; after them.
frun:   pop     hl
1$:     ld      a, (hl)
        inc     hl
        inc     a
        jr      nz, 2$
        jp      (hl)
2$:     dec     a
        push    hl
        ld      c, a
        ld      hl, #fconst
        bit     4, a
        jr      z, 3$
        ld      hl, #fscr
3$:     and     #0x0F
        add     a, a
        add     a, a
        ld      e, a
        ld      d, #0
        add     hl, de
        ld      a, c
        rlca
        rlca
        rlca
        and     #7
        add     a, a
        ld      e, a
        ex      de, hl
        ld      bc, #fops
        add     hl, bc
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ex      de, hl
        call    4$
        pop     hl
        jr      1$
4$:     push    de
        ret

fops:   .dw     _fp_load, _fp_store, _fp_add, _fp_sub, _fp_mul, _fp_div, _fp_divr, _fp_neg

        .area   _FPPOLY

; facc = c0 z^(B-1) + ... + c(B-1) in z = facc, the coefficients from HL
poly:   ld      (ppoly), hl
        ld      a, b
        ld      (npoly), a
        ld      hl, #fz
        call    _fp_store
        ld      hl, (ppoly)
        call    _fp_load
1$:     ld      hl, #npoly
        dec     (hl)
        ret     z
        ld      hl, #fz
        call    _fp_mul
        ld      hl, (ppoly)
        ld      de, #4
        add     hl, de
        ld      (ppoly), hl
        call    _fp_add
        jr      1$

; facc = x p(x^2)
opoly:  push    hl
        push    bc
        call    frun
        .db     ST|X, MUL|X, END
        pop     bc
        pop     hl
        call    poly
        ld      hl, #fx
        jp      _fp_mul

fcerr:  ld      a, #E_FC
        jp      _bas_error

        .area   _FPSQR

; Newton's steps from half the exponent
_fp_sqr:
        ld      a, (_facc+2)
        rla
        jp      c, fcerr
        ld      a, (_facc+3)
        or      a
        ret     z
        ld      hl, #fx
        call    _fp_store
        ld      hl, #_facc+3
        ld      a, (hl)
        srl     a
        add     a, #64
        ld      (hl), a
        ld      b, #5
1$:     push    bc
        call    frun
        .db     ST|T, LD|X, DIVR|T, ADD|T, END
        ld      hl, #_facc+3
        dec     (hl)
        pop     bc
        djnz    1$
        ret

        .area   _FPPOW

; facc = *HL ^ facc: whole exponents up to 63 by multiplying, so that
; results that fit are exact; others through LOG and EXP
_fp_pow:
        push    hl
        ld      hl, #fy
        call    _fp_store
        pop     hl
        call    _fp_load
        call    frun
        .db     ST|T, LD|Y, END
        call    _fp_fix
        ld      hl, #fy
        call    _fp_cmp
        or      a
        jr      nz, 3$
        ld      a, (fy+3)
        cp      #0x87
        jr      nc, 5$
        ld      hl, #_facc+2
        res     7, (hl)
        call    _fp_word
        push    de
        ld      hl, #c_one
        call    _fp_load
        pop     bc
        inc     c
1$:     dec     c
        jr      z, 2$
        push    bc
        ld      hl, #ft
        call    _fp_mul
        pop     bc
        jr      1$
2$:     ld      a, (fy+2)
        rla
        ret     nc
        ld      hl, #c_one
        jp      _fp_div
5$:     ld      hl, #ft+2       ; a larger whole y: a negative x gives
        ld      a, (hl)         ; -(|x|^y) when y is odd
        and     #0x80
        jr      z, 3$
        res     7, (hl)
        ld      a, (fy+3)
        cp      #152
        jr      nc, 3$
        call    toint
        ld      a, (x0)
        rra
        jr      nc, 3$
        call    3$
        jp      _fp_neg
3$:     ld      a, (ft+3)
        or      a
        jr      nz, 4$
        ld      a, (fy+2)       ; 0 ^ y
        rla
        ld      a, #E_DZ
        jp      c, _bas_error
        jp      fzero
4$:     ld      hl, #ft
        call    _fp_load
        call    _fp_log
        ld      hl, #fy
        call    _fp_mul
        jp      _fp_exp

        .area   _FPLOG

; ln(f 2^k) = k ln2 + ln f, f near 1, by the series of ln((1+s)/(1-s))
_fp_log:
        ld      a, (_facc+2)
        rla
        jr      c, 2$
        ld      hl, #_facc+3
        ld      a, (hl)
        or      a
        jr      z, 2$
        sub     #128
        ld      (hl), #128
        push    af
        ld      hl, #c_sqrth
        call    _fp_cmp
        dec     a
        jr      nz, 1$
        ld      hl, #_facc+3
        inc     (hl)
        pop     af
        dec     a
        push    af
1$:     call    frun
        .db     ST|X, ADD|ONE, ST|T, LD|ONE, SUB|X, DIVR|T, END
        ld      hl, #c_log
        ld      b, #5
        call    opoly
        ld      hl, #ft
        call    _fp_store
        pop     af
        ld      l, a
        add     a, a
        sbc     a, a
        ld      h, a
        call    _fp_from_int
        call    frun
        .db     MUL|LN2, ADD|T, END
        ret
2$:     jp      fcerr

        .area   _FPEXP

; e^x = 2^n 2^f with n whole and f within 1/2
_fp_exp:
        ld      hl, #c_log2e
        call    _fp_mul
        ld      a, (_facc+3)
        cp      #0x89
        jr      c, 1$
        ld      a, (_facc+2)    ; 2^256 and beyond
        rla
        jp      c, fzero
2$:     ld      a, #E_OV
        jp      _bas_error
1$:     call    frun
        .db     ST|T, ADD|HALF, END
        call    _fp_int
        ld      hl, #fx
        call    _fp_store
        call    _fp_word
        push    de
        call    frun
        .db     LD|X, SUB|T, END
        ld      hl, #c_exp
        ld      b, #8
        call    poly
        pop     de
        ld      a, (_facc+3)
        ld      l, a
        ld      h, #0
        add     hl, de
        bit     7, h
        jp      nz, fzero
        ld      a, h
        or      a
        jr      nz, 2$
        or      l
        jp      z, fzero
        ld      a, l
        ld      (_facc+3), a
        ret

        .area   _FPSIN

_fp_cos:
        ld      hl, #c_halfpi
        call    _fp_add
; in turns, folded into a quarter turn either side of 0
_fp_sin:
        ld      hl, #c_twopi
        call    _fp_divr
        ld      hl, #ft
        call    _fp_store
        call    _fp_int
        ld      hl, #ft
        call    _fp_sub         ; u - INT(u), 0 to 1
        ld      hl, #c_half
        call    _fp_cmp
        inc     a
        jr      nz, 1$
        call    frun            ; -1/2 to 0
        .db     SUB|ONE, NEG, END
1$:     ld      hl, #c_quart
        call    _fp_cmp
        inc     a
        jr      nz, 2$
        ld      hl, #c_half     ; 1/4 to 1/2: 1/2 - u
        call    _fp_sub
        jr      3$
2$:     call    _fp_neg
        ld      hl, #c_quart
        call    _fp_cmp
        inc     a
        ld      hl, #c_half     ; -1/2 to -1/4: -1/2 - u
        call    z, _fp_sub
        call    _fp_neg
3$:     ld      hl, #c_sin
        ld      b, #6
        jp      opoly

        .area   _FPTAN

_fp_tan:
        call    frun
        .db     ST|S, END
        call    _fp_cos
        call    frun
        .db     ST|Y, LD|S, END
        call    _fp_sin
        ld      hl, #fy
        jp      _fp_divr

        .area   _FPATN

; atn x = pi/2 - atn(1/x), and pi/6 + atn((x sqrt3 - 1) / (x + sqrt3))
_fp_atn:
        ld      hl, #_facc+2
        ld      a, (hl)
        and     #0x80
        push    af              ; the sign
        res     7, (hl)
        ld      hl, #c_one
        call    _fp_cmp
        push    af              ; -1 above 1
        inc     a
        ld      hl, #c_one
        call    z, _fp_div
        ld      a, (_facc+3)
        cp      #0x7F           ; 1/4 and above: tan(pi/12) is 0.268
        push    af
        jr      c, 1$
        call    frun
        .db     ST|S, ADD|SQRT3, ST|Y, LD|S, MUL|SQRT3, SUB|ONE, NEG, DIVR|Y, END
1$:     ld      hl, #c_atn
        ld      b, #6
        call    opoly
        pop     af
        ld      hl, #c_pi6
        call    nc, _fp_add
        pop     af
        inc     a
        ld      hl, #c_halfpi
        call    z, _fp_sub
        pop     af
        or      a
        call    nz, _fp_neg
        ret

        .area   _FPCONST

fconst:
c_one:  .db     0x00, 0x00, 0x00, 0x81
c_half: .db     0x00, 0x00, 0x00, 0x80
c_sqrth: .db    0xF3, 0x04, 0x35, 0x80
c_ln2:  .db     0x18, 0x72, 0x31, 0x80
c_log2e: .db    0x3B, 0xAA, 0x38, 0x81
c_twopi: .db    0xDB, 0x0F, 0x49, 0x83
c_halfpi: .db   0xDB, 0x0F, 0x49, 0x81
c_quart: .db    0x00, 0x00, 0x00, 0x7F
c_pi6:  .db     0x92, 0x0A, 0x06, 0x80
c_sqrt3: .db    0xD7, 0xB3, 0x5D, 0x81

        .area   _FPSERIES

; 2/9 2/7 2/5 2/3 2: ln((1+s)/(1-s)) / s in s^2
c_log:  .db     0x39, 0x8E, 0x63, 0x7E, 0x25, 0x49, 0x12, 0x7F, 0xCD, 0xCC, 0x4C, 0x7F
        .db     0xAB, 0xAA, 0x2A, 0x80, 0x00, 0x00, 0x00, 0x82
; ln2^n / n!, n = 7..0: 2^f
c_exp:  .db     0xFE, 0xE5, 0x7F, 0x70, 0x89, 0x84, 0x21, 0x74, 0xFF, 0xC3, 0x2E, 0x77
        .db     0x5B, 0x95, 0x1D, 0x7A, 0x47, 0x58, 0x63, 0x7C, 0xF0, 0xFD, 0x75, 0x7E
        .db     0x18, 0x72, 0x31, 0x80, 0x00, 0x00, 0x00, 0x81
; (-1)^k (2 pi)^(2k+1) / (2k+1)!, k = 5..0: sin(2 pi u) / u in u^2
c_sin:  .db     0xA8, 0x83, 0xF1, 0x84, 0x1A, 0x3C, 0x28, 0x86, 0x66, 0x69, 0x99, 0x87
        .db     0xE3, 0x35, 0x23, 0x87, 0xE7, 0x5D, 0xA5, 0x86, 0xDB, 0x0F, 0x49, 0x83
; (-1)^k / (2k+1), k = 5..0: atn(x) / x in x^2
c_atn:  .db     0x8C, 0x2E, 0xBA, 0x7D, 0x39, 0x8E, 0x63, 0x7D, 0x25, 0x49, 0x92, 0x7E
        .db     0xCD, 0xCC, 0x4C, 0x7E, 0xAB, 0xAA, 0xAA, 0x7F, 0x00, 0x00, 0x00, 0x81
