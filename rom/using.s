; PRINT USING: the items after the format printed through its number
; fields (# and the point). The native build has no twin (USING is ?SN
; there).
        .module using
        .globl  _print_using, fscr, chalf, dbuf, _tp, _slen, _sptr, _facc
        .globl  _at_end, _skip_sp, _expect, _expr, _bas_error, _str_check, _num_check
        .globl  _out_char, _out_crlf, _fp_scale10, _fp_add, _fp_int, _fp_digits
        .globl  _str_hold, _str_drop

E_FC    = 4

        .area   _D_using
froot:  .ds     5               ; the format, held (length, address, link)
fidx:   .ds     1               ; where we are in it
unl:    .ds     1               ; a new line at the end

; Between the items, the format's place and the low byte of its end, a
; number's field and digits live in the functions' scratch numbers, which
; the arithmetic used here leaves alone: fscr positions before the point,
; +1 digits after it, +2 the point (0 none), +3 0x80 for a negative value,
; +4 the leading zeros of the digits.

        .area   _USING

_print_using:
        call    _expr
        call    _str_check
        ld      hl, #froot      ; where the collection of strings finds it
        call    _str_hold
        ld      a, #';
        call    _expect
        xor     a
        ld      (fidx), a
        call    fset
        ld      e, #1           ; a format without a field is ?FC
        call    lits
        ld      a, #E_FC
        jp      c, _bas_error
        ld      a, #1
        jp      uitem

        .area   _USING1

; The items, each through the next field.
uitem:  ld      (unl), a
        call    _at_end
        or      a
        jr      nz, 9$
        call    _expr
        call    fset
        ld      e, #0
        call    lits
        call    c, rewind       ; the format again from its start
        ld      a, (hl)
        cp      #'!
        jr      z, 5$
        cp      #'&
        jr      z, 5$
        call    _num_check
        call    unum
        jr      6$
5$:     call    ustr
6$:     call    _skip_sp
        cp      #';
        jr      z, 7$
        cp      #',
        ld      a, #1
        jr      nz, uitem
7$:     inc     hl
        ld      (_tp), hl
        xor     a
        jr      uitem
9$:     call    fset            ; the text after the last field
        ld      e, #0
        call    lits
        call    _str_drop
        ld      a, (unl)
        or      a
        ret     z
        jp      _out_crlf

        .area   _USING2

; The format's place from its index (the items may have moved it).
fset:   ld      hl, (froot+1)
        ld      a, (froot)
        add     a, l
        ld      (fscr+8), a
        ld      a, (fidx)
        add     a, l
        ld      l, a
        adc     a, h
        sub     l
        ld      h, a
        ld      (fscr+6), hl
        ret

        .area   _USING8

; Back to the format's start, then as lits.
rewind: ld      hl, (froot+1)
        ld      (fscr+6), hl
; The format's text up to the next field (# or .#), printed unless E is 1;
; carry at the format's end.
lits:   ld      hl, (fscr+6)
1$:     ld      (fscr+6), hl
        call    peek
        or      a
        scf
        ret     z
        cp      #'#
        ret     z
        cp      #'!
        ret     z
        cp      #'&
        ret     z
        cp      #'.
        jr      nz, 2$
        inc     hl
        call    peek
        dec     hl
        cp      #'#
        ret     z
        ld      a, #'.
2$:     inc     e
        dec     e
        call    z, outc
        inc     hl
        jr      1$

; The format's character at HL, 0 at its end.
peek:   ld      a, (fscr+8)
        cp      l
        ld      a, #0
        ret     z
        ld      a, (hl)
        ret

        .area   _USING5

; A through the current device, keeping the registers.
outc:   push    hl
        push    de
        push    bc
        call    _out_char
        pop     bc
        pop     de
        pop     hl
        ret

        .area   _USING3

; The number in facc through the field at fcur.
unum:   ld      hl, #_facc+2
        ld      a, (hl)
        and     #0x80
        ld      (fscr+3), a
        res     7, (hl)
        ld      hl, (fscr+6)
        ld      bc, #0          ; B the #s, C the point's place + 1
1$:     call    peek
        cp      #'#
        jr      z, 2$
        cp      #'.
        jr      nz, 3$
        inc     c
        dec     c
        jr      nz, 3$          ; a second point is text
        ld      c, b
        inc     c
        .db     0x3E            ; ld a, n: skips the inc b
2$:     inc     b
        inc     hl
        jr      1$
3$:     ld      a, l            ; the index after the field
        ld      hl, #froot+1
        sub     (hl)
        ld      (fidx), a
        ld      hl, #fscr+2
        ld      (hl), c
        dec     hl
        ld      (hl), #0
        ld      a, c
        or      a
        jr      z, 4$
        dec     a
        ld      c, a
        ld      a, b
        sub     c
        ld      (hl), a
        ld      b, c
4$:     dec     hl
        ld      (hl), b
        jp      udig

        .area   _USING6

udig:
        ; the value rounded to the places asked, as a whole number
        ld      a, (fscr+1)
        call    _fp_scale10
        ld      hl, #chalf
        call    _fp_add
        call    _fp_int
        ld      c, #0           ; C = its digits
        ld      a, (_facc+3)
        or      a
        jr      z, 5$
        ld      hl, #dbuf
        call    _fp_digits
        ld      c, a
        ld      hl, #dbuf
        ld      a, (hl)
        cp      #':
        jr      nz, 5$
        ld      (hl), #'1
        inc     c
5$:     ld      a, (fscr+1)     ; at least as many as the places
        cp      c
        jr      c, 6$
        ld      b, a
        sub     c
        ld      c, b
        .db     0x06            ; ld b, n: skips the xor
6$:     xor     a
        ld      (fscr+4), a
        ld      a, c
        ld      hl, #fscr+1
        sub     (hl)
        ld      c, a            ; C = the digits before the point
        jp      uout

        .area   _USING4

; B = the width before the point: the digits and a '-'; a 0 before the
; point when there are no digits and a position is free; too wide: '%'
; and all of it.
uout:   ld      a, (fscr+3)
        rlca
        add     a, c
        ld      b, a
        ld      a, (fscr)
        ld      d, a
        ld      a, c
        or      a
        jr      nz, 1$
        ld      a, b
        cp      d
        jr      nc, 1$
        inc     b
        inc     c
        ld      hl, #fscr+4
        inc     (hl)
1$:     ld      a, d
        sub     b
        jr      nc, 2$
        ld      a, #'%
        call    outc
        xor     a
2$:     ld      b, a
        inc     b
        jr      4$
3$:     ld      a, #' 
        call    outc
4$:     djnz    3$
        ld      a, (fscr+3)
        or      a
        ld      a, #'-
        call    nz, outc
        ld      b, c
        ld      c, #0
        call    dgts
        ld      a, (fscr+2)
        or      a
        ld      a, #'.
        call    nz, outc
        ld      a, (fscr+1)
        ld      b, a
        jp      dgts

        .area   _USING7

; B digits of the number from digit C on: the leading zeros, the six
; digits, then zeros.
dgts:   inc     b
        jr      4$
1$:     ld      a, (fscr+4)
        ld      e, a
        ld      a, c
        inc     c
        sub     e
        jr      c, 2$
        cp      #6
        jr      nc, 2$
        ld      hl, #dbuf
        add     a, l
        ld      l, a
        jr      nc, 3$
        inc     h
3$:     ld      a, (hl)
        .db     0x11            ; ld de, nn: skips the '0'
2$:     ld      a, #'0
        call    outc
4$:     djnz    1$
        ret

        .area   _USING9

; A string through the field at HL: ! its first character (a blank when
; it is empty), & all of it.
ustr:   push    af
        inc     hl
        ld      a, l            ; the index after the field
        ld      hl, #froot+1
        sub     (hl)
        ld      (fidx), a
        call    _str_check
        pop     af
        ld      hl, (_sptr)
        ld      c, a
        ld      a, (_slen)
        ld      b, a
        ld      a, c
        cp      #'!
        jr      nz, 2$
        ld      a, b
        or      a
        ld      a, #' 
        jp      z, outc
        ld      a, (hl)
        jp      outc
2$:     inc     b
        jr      4$
3$:     ld      a, (hl)
        inc     hl
        call    outc
4$:     djnz    3$
        ret
