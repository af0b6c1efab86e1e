; The comparison of two strings for BASIC's relations (the C twin in
; bas_expr.c is what the native build runs).
        .module str_cmp
        .globl  _str_cmp, _sptr, _slen

        .area   _STRCMP

; A = length of the left string at DE; the right one is the string value
; (_sptr, _slen). Returns A = -1, 0 or 1 as the left one sorts before,
; equal to or after the right one, byte by byte, a prefix first.
_str_cmp:
        ld      c, a
        ld      hl, (_sptr)
        ld      a, (_slen)
        ld      b, a
1$:     ld      a, c
        or      a
        jr      z, 3$
        ld      a, b
        or      a
        jr      z, 5$
        ld      a, (de)
        cp      (hl)
        jr      nz, 2$
        inc     de
        inc     hl
        dec     c
        dec     b
        jr      1$
2$:     jr      c, 4$
5$:     ld      a, #1
        ret
3$:     ld      a, b
        or      a
        ret     z
4$:     ld      a, #0xFF
        ret
