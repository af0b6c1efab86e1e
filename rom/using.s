; PRINT USING: the items after the format printed through its fields:
; numbers through #, the point, commas, $$, ** and **$, a sign field (+
; in front, + or - after) and ^^^^; strings through !, & and %  %. The
; native build has no twin (USING is ?SN there).
        .module using
        .globl  _print_using, fscr, chalf, dbuf, _tp, _slen, _sptr, _facc
        .globl  _at_end, _skip_sp, _expect, _expr, _bas_error, _str_check, _num_check
        .globl  _out_char, _out_crlf, _out_num, _fp_scale10, _fp_add, _fp_int, _fp_digits
        .globl  _fp_load, _fp_store, _str_hold, _str_drop

E_FC    = 4

        .area   _D_using
froot:  .ds     5               ; the format, held (length, address, link)
fidx:   .ds     1               ; where we are in it
unl:    .ds     1               ; a new line at the end

; Between the items, the format's place and the low byte of its end, a
; number's field and digits live in the functions' scratch numbers, which
; the arithmetic used here leaves alone.
; fscr     positions before the point
; fscr+1   digits after it
; fscr+2   the point (0 none)
; fscr+3   0x80 for a negative value
; fscr+4   leading zeros of the digits
; fscr+5   ^^^^: the digits before the point
; fscr+6   the format's place (2 bytes)
; fscr+8   the low byte of its end
; fscr+9   ' ' or '*'
; fscr+10  '$' or 0
; fscr+11  ',' or 0
; fscr+12  the sign before the digits
; fscr+13  '^' or 0
; fscr+14  the sign after them
; fscr+15  ^^^^: the value (4 bytes)
; fscr+19  ^^^^: the exponent printed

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
        cp      #'%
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
; The format's text up to the next field, printed unless E is 1; carry
; at the format's end.
lits:   ld      hl, (fscr+6)
1$:     ld      (fscr+6), hl
        call    peek
        or      a
        scf
        ret     z
        cp      #'!
        ret     z
        cp      #'&
        ret     z
        cp      #'%
        jr      z, 5$
        cp      #'+
        jr      nz, 3$
        inc     hl              ; a + before a number field is its sign
        call    nfld
        dec     hl
        ret     z
        jr      4$
3$:     call    nfld
        ret     z
4$:     call    peek
2$:     inc     e
        dec     e
        call    z, outc
        inc     hl
        jr      1$
5$:     push    hl              ; % blanks %
6$:     inc     hl
        call    peek
        cp      #' 
        jr      z, 6$
        pop     hl
        cp      #'%
        ret     z
        ld      a, #'%
        jr      2$

        .area   _USING10

; Z when HL starts a number field: #, .#, $$ or **.
nfld:   call    peek
        cp      #'#
        ret     z
        ld      d, a
        inc     hl
        call    peek
        dec     hl
        cp      d
        jr      nz, 1$
        cp      #'$
        ret     z
        cp      #'*
        ret
1$:     cp      #'#
        ret     nz
        ld      a, d
        cp      #'.
        ret

        .area   _USING11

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

; The number in facc through the field at fscr+6.
unum:   ld      hl, #_facc+2
        ld      a, (hl)
        and     #0x80
        ld      (fscr+3), a
        res     7, (hl)
        ld      hl, #fscr+14
        ld      b, #5
1$:     ld      (hl), #0
        dec     hl
        djnz    1$
        ld      (hl), #' 
        ld      hl, (fscr+6)
        ld      bc, #0          ; B the positions, C the point's place + 1
        call    peek
        cp      #'+
        jr      nz, 2$
        ld      (fscr+12), a
        inc     b
        inc     hl
2$:     call    peek
        cp      #'*
        jr      nz, 3$
        ld      (fscr+9), a
        inc     hl
        inc     hl
        inc     b
        inc     b
        call    peek
        cp      #'$
        jr      nz, 4$
        dec     hl              ; **$: one more position
        dec     b
3$:     cp      #'$
        jr      nz, 4$
        ld      (fscr+10), a
        inc     hl
        inc     hl
        inc     b
        inc     b
4$:     call    peek
        cp      #'#
        jr      z, 7$
        cp      #',
        jr      z, 5$
        cp      #'.
        jr      nz, 8$
5$:     inc     c               ; after the point both end the field
        dec     c
        jr      nz, 8$
        cp      #'.
        jr      z, 6$
        ld      (fscr+11), a
        jr      7$
6$:     ld      c, b
        inc     c
        .db     0x3E            ; ld a, n: skips the inc b
7$:     inc     b
        inc     hl
        jr      4$
8$:     jp      uend

        .area   _USING12

; The field's end: ^^^^, then a sign after it.
uend:   push    hl
        ld      d, #4
1$:     call    peek
        cp      #'^
        jr      nz, 2$
        inc     hl
        dec     d
        jr      nz, 1$
        ld      (fscr+13), a
        pop     de
        push    hl
2$:     pop     hl
        ld      a, (fscr+12)
        or      a
        jr      nz, 4$
        call    peek
        cp      #'+
        jr      z, 3$
        cp      #'-
        jr      z, 3$
        ld      a, #1           ; none: a - in front of a negative number
        jr      4$
3$:     inc     hl
        ld      (fscr+14), a
        xor     a
4$:     ld      (fscr+12), a
        ld      a, l            ; the index after the field
        ld      hl, #froot+1
        sub     (hl)
        ld      (fidx), a
        ld      hl, #fscr+2
        ld      (hl), c
        dec     hl
        ld      (hl), #0
        ld      a, c
        or      a
        jr      z, 5$
        dec     a
        ld      c, a
        ld      a, b
        sub     c
        ld      (hl), a
        ld      b, c
5$:     dec     hl
        ld      (hl), b
        ld      a, (fscr+13)
        or      a
        jp      nz, uexpf
        call    udig0
        jp      uout

        .area   _USING13

; ^^^^: the digits before the point are the positions but one kept for
; the sign (all of them with a sign after the field); the value scaled
; to them.
uexpf:  ld      a, (fscr+12)
        or      a
        ld      a, (fscr)
        jr      z, 1$           ; a sign after: all are digits
        or      a
        jr      z, 1$
        dec     a
1$:     ld      (fscr+5), a
        ld      hl, #fscr+15
        call    _fp_store
        ld      a, (_facc+3)
        or      a
        ld      a, (fscr+5)
        jr      z, 2$           ; 0: E+00
        ld      hl, #dbuf       ; E, or E - 1 when the six digits round up:
        call    _fp_digits      ; the scaled value then has a digit more
2$:     ld      hl, #fscr+5
        sub     (hl)
        ld      (fscr+19), a
        neg
        ld      hl, #fscr+1
        add     a, (hl)
        push    af
        ld      hl, #fscr+15
        call    _fp_load
        pop     af
        call    udig
        ld      a, (fscr+5)
        cp      c
        jr      nc, 3$
        ld      c, a            ; rounded up to a digit more
        ld      hl, #fscr+19
        inc     (hl)
3$:     jp      uout

        .area   _USING6

; C = the digits before the point of the value rounded to the places
; asked (udig0) or scaled by 10^A (udig), as a whole number: its six
; digits rounded half up at that place, as PRINT shows them (1.00005 to
; four places is 1.0001). The scaled value itself is only worked out for
; its ?OV.
udig0:  ld      a, (fscr+1)
udig:   ld      hl, #fscr+15
        call    _fp_store       ; keeps A
        push    af
        call    _fp_scale10
        ld      hl, #fscr+15
        call    _fp_load
        pop     bc              ; B the scale
        ld      c, #0
        ld      a, (_facc+3)
        or      a
        jr      z, 5$
        push    bc
        ld      hl, #dbuf
        call    _fp_digits
        pop     bc
        ld      c, a            ; C = the exponent E
        ld      hl, #dbuf
        ld      a, (hl)
        cp      #':
        jr      nz, 1$
        ld      (hl), #'1
        inc     c
1$:     ld      a, c
        add     a, b            ; the digits before the point
        ld      c, a
        jp      m, 8$
        cp      #6
        jr      nc, 5$          ; all six of them
        ld      e, a
        add     a, l
        ld      l, a
        jr      nc, 2$
        inc     h
2$:     ld      d, (hl)         ; the first digit cut off
        push    hl
        ld      a, #6
        sub     e
        ld      b, a
3$:     ld      (hl), #'0
        inc     hl
        djnz    3$
        pop     hl
        ld      a, d
        cp      #'5
        jr      c, 5$
        ld      b, e            ; half up: carried through the nines
        inc     b
        jr      7$
9$:     dec     hl
        inc     (hl)
        ld      a, (hl)
        cp      #':
        jr      nz, 5$
        ld      (hl), #'0
7$:     djnz    9$
        ld      hl, #dbuf       ; past the first: a 1 and a digit more
        ld      (hl), #'1
        inc     c
        .db     0x3E            ; ld a, n: skips the ld c, #0
8$:     ld      c, #0
5$:     ld      a, (fscr+1)        ; at least as many as the places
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
        ld      c, a
        ret

        .area   _USING14

; A = the character of sign field A for the number: 1 a - or nothing,
; + a + or -, - a - or a blank, 0 nothing.
sgn:    or      a
        ret     z
        ld      e, a
        ld      a, (fscr+3)
        or      a
        ld      a, #'-
        ret     nz
        ld      a, e
        cp      #'+
        ret     z
        cp      #'-
        ld      a, #' 
        ret     z
        xor     a
        ret

        .area   _USING4

; B = the width before the point: the digits, their commas, a sign and
; the $; a 0 before the point when there are no digits and a position is
; free, or the field has no point (else no digit would show the number);
; too wide: '%' and all of it. The free positions are filled.
uout:   ld      a, (fscr+14)
        call    sgn
        ld      (fscr+14), a
        ld      a, (fscr+12)
        call    sgn
        ld      (fscr+12), a
        ld      b, c
        or      a
        jr      z, 1$
        inc     b
1$:     ld      a, (fscr+10)
        or      a
        jr      z, 2$
        inc     b
2$:     ld      a, (fscr)
        ld      d, a
        ld      a, c
        or      a
        jr      nz, 3$
        ld      a, b
        cp      d
        jr      c, 9$
        ld      a, (fscr+2)
        or      a
        jr      nz, 3$
9$:     inc     b
        inc     c
        ld      hl, #fscr+4
        inc     (hl)
3$:     ld      a, (fscr+11)
        or      a
        jr      z, 5$
        ld      a, c
4$:     cp      #4
        jr      c, 5$
        sub     #3
        inc     b
        jr      4$
5$:     ld      a, d
        sub     b
        jr      nc, 6$
        ld      a, #'%
        call    outc
        xor     a
6$:     ld      b, a
        inc     b
        jr      8$
7$:     ld      a, (fscr+9)
        call    outc
8$:     djnz    7$
        ld      a, (fscr+12)
        or      a
        call    nz, outc
        ld      a, (fscr+10)
        or      a
        call    nz, outc
        ld      b, c
        ld      c, #0
        call    dgts
        xor     a
        ld      (fscr+11), a
        ld      a, (fscr+2)
        or      a
        ld      a, #'.
        call    nz, outc
        ld      a, (fscr+1)
        ld      b, a
        call    dgts
        ld      a, (fscr+13)
        or      a
        call    nz, uepr
        ld      a, (fscr+14)
        or      a
        ret     z
        jp      outc

        .area   _USING15

; E, the exponent's sign and two digits.
uepr:   ld      a, #'E
        call    outc
        ld      a, (fscr+19)
        ld      c, #'+
        or      a
        jp      p, 1$
        neg
        ld      c, #'-
1$:     ld      l, a
        ld      a, c
        call    outc
        ld      a, l
        cp      #10
        ld      a, #'0
        call    c, outc
        ld      h, #0
        jp      _out_num

        .area   _USING7

; B digits of the number from digit C on: the leading zeros, the six
; digits, then zeros; a comma before every third from the right but the
; first when fscr+11 is set.
dgts:   inc     b
        jr      4$
1$:     ld      a, (fscr+11)
        or      a
        jr      z, 6$
        ld      a, b
5$:     sub     #3
        jr      nc, 5$
        cp      #0xFD
        jr      nz, 6$
        inc     c
        dec     c
        jr      z, 6$
        ld      a, #',
        call    outc
6$:     ld      a, (fscr+4)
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

; A string through the field at HL: ! its first character, %  % as many
; as the field is wide, both padded with blanks; & all of it.
ustr:   push    af
        ld      b, #1
        cp      #'%
        jr      nz, 2$
1$:     inc     hl
        inc     b
        ld      a, (hl)
        cp      #'%
        jr      nz, 1$
2$:     inc     hl
        ld      a, l            ; the index after the field
        ld      hl, #froot+1
        sub     (hl)
        ld      (fidx), a
        push    bc
        call    _str_check
        pop     bc
        ld      hl, (_sptr)
        ld      a, (_slen)
        ld      c, a
        pop     af
        cp      #'&
        jr      nz, 3$
        ld      b, c
3$:     inc     b
        jr      6$
4$:     ld      a, #' 
        inc     c
        dec     c
        jr      z, 5$
        dec     c
        ld      a, (hl)
        inc     hl
5$:     call    outc
6$:     djnz    4$
        ret
