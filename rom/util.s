; Small helpers of the parser: expected characters, typed expressions and
; line numbers (the C twins in bas_util.c are what the native build runs).
        .module util
        .globl  _expect, _num_expr, _int_expr, _word_expr, _fp_byte, _byte_expr
        .globl  _str_check, _str_expr, _line_number
        .globl  _tp, _vtype, _skip_sp, _expr, _num_check, _fp_word, _bas_error

E_SN    = 1
E_FC    = 4
E_TM    = 12

        .area   _UTIL

; A = the character that must come next (blanks before it passed over);
; tp after it, else ?SN ERROR.
_expect:
        ld      c, a
        call    _skip_sp
        cp      c
        jr      nz, sn
        inc     hl
        ld      (_tp), hl
        ret

; An expression that must be a number, as a word in DE (-65535 to 65535).
_int_expr:
_word_expr:
        call    _num_expr
        jp      _fp_word

; The same as a byte in A, 0 to 255, else ?FC ERROR.
_byte_expr:
        call    _num_expr
; facc as a byte in A, else ?FC ERROR.
_fp_byte:
        call    _fp_word
        ld      a, d
        or      a
        ld      a, e
        ret     z
        ld      a, #E_FC
        jp      _bas_error

; An expression that must be a number.
_num_expr:
        call    _expr
        jp      _num_check

; An expression that must be a string.
_str_expr:
        call    _expr
; ?TM ERROR unless the value is a string.
_str_check:
        ld      a, (_vtype)
        or      a
        ret     nz
        ld      a, #E_TM
        jp      _bas_error

; The digits at tp (blanks before them passed over) as a line number in
; DE, below 65536 (6553 and a digit more is ?SN ERROR); tp after them.
; ?SN ERROR when there are none.
_line_number:
        call    _skip_sp
        ld      de, #0
        ld      b, d            ; none yet
1$:     ld      a, (hl)
        sub     #'0
        cp      #10
        jr      nc, 2$
        push    hl
        ld      hl, #6552
        or      a
        sbc     hl, de
        pop     hl
        jr      c, 3$
        push    hl
        ld      h, d
        ld      l, e
        add     hl, hl
        add     hl, hl
        add     hl, de
        add     hl, hl
        ld      e, a
        ld      d, #0
        add     hl, de
        ex      de, hl
        pop     hl
        inc     hl
        ld      b, #1
        jr      1$
2$:     ld      (_tp), hl
        ld      a, b
        or      a
        ret     nz
        jr      sn
3$:     ld      (_tp), hl
sn:     ld      a, #E_SN
        jp      _bas_error
