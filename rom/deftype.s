; DEFSTR, DEFINT, DEFSNG and DEFDBL: their letters and ranges of letters,
; and the parser's skipping of blanks (the C twins in bas_dispatch.c and
; bas_util.c are what the native build runs).
        .module deftype
        .globl  _def_letters, _skip_sp, _bas_error, _tp

DEFTYPE = 0x7901                ; a byte a letter, 1 for strings
T_MINUS = 0xCE
E_SN    = 1

        .area   _DEFTYPE

; A = 1 (DEFSTR) or 0: the names that start with the letters given
; ("A", "A-C", a list of them) become strings or numbers. ?SN ERROR for
; anything else.
_def_letters:
        ld      c, a
1$:     call    next
        ld      b, a            ; the first letter
        ld      d, a            ; and the last
        call    _skip_sp
        cp      #T_MINUS
        jr      nz, 2$
        call    next
        call    next
        ld      d, a
2$:     ld      a, b
        sub     #'A'
        cp      #26
        jr      nc, 9$
        ld      a, d
        cp      #'Z'+1
        jr      nc, 9$
        sub     b
        jr      c, 9$
        ld      hl, #DEFTYPE-'A'
        ld      e, b
        ld      b, a
        inc     b
        ld      d, #0
        add     hl, de
3$:     ld      (hl), c
        inc     hl
        djnz    3$
        call    _skip_sp
        cp      #','
        ret     nz
        call    next
        jr      1$
9$:     ld      a, #E_SN
        jp      _bas_error

        .area   _SKIPSP

; A = the next character but blanks, tp (and HL) at it: skip_sp for C;
; BC and DE kept.
_skip_sp:
        ld      hl, (_tp)
        dec     hl
1$:     inc     hl
        ld      a, (hl)
        cp      #' '
        jr      z, 1$
        ld      (_tp), hl
        ret
        .area   _SKIPNEXT

; The same with tp after it.
next:   call    _skip_sp
        inc     hl
        ld      (_tp), hl
        ret
