; Finding the next DATA item for READ (the C twin in bas_io.c is what the
; native build runs).
        .module data
        .globl  _data_next, _data_ptr, _prog_start, _bas_error

E_OD    = 3
T_DATA  = 0x88
T_REM   = 0x93
T_APOS  = 0xFB

        .area   _DATA_NEXT

; data_ptr onto the next item's first character: past a ",", or else into
; the next DATA statement from data_ptr on (from the program's start when
; it is 0), passing over strings, REM and '; ?OD ERROR when none is left.
_data_next:
        ld      hl, (_data_ptr)
        ld      a, h
        or      l
        jr      z, 1$
        ld      a, (hl)
        cp      #',
        jr      nz, 3$
        jr      9$
1$:     call    _prog_start
        ex      de, hl
2$:     ld      a, (hl)         ; a line: its link, 0 at the end
        inc     hl
        or      (hl)
        ld      a, #E_OD
        jp      z, _bas_error
        inc     hl
        inc     hl
        inc     hl
3$:     ld      c, #0           ; not in a string
4$:     ld      a, (hl)
        or      a
        jr      nz, 5$
        inc     hl
        jr      2$
5$:     cp      #'"
        jr      nz, 6$
        ld      a, c
        xor     #1
        ld      c, a
        jr      8$
6$:     bit     0, c
        jr      nz, 8$
        cp      #T_DATA
        jr      z, 9$
        cp      #T_REM
        jr      z, 7$
        cp      #T_APOS
        jr      nz, 8$
7$:     inc     hl              ; to the line's end
        ld      a, (hl)
        or      a
        jr      nz, 7$
        jr      4$
8$:     inc     hl
        jr      4$
9$:     inc     hl
        ld      (_data_ptr), hl
        ret
