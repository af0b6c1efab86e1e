; PRINT and LPRINT's items (the C twin in bas_io.c is what the native
; build runs).
        .module print
        .globl  _do_print, _tp, _vtype, _slen, _sptr
        .globl  _at_end, _skip_sp, _expect, _expr, _word_expr, _byte_expr, _bas_error
        .globl  _out_char, _out_str, _out_crlf, _out_column, _num_format, _con_at
        .globl  _print_using

VIDEO   = 0x7000
E_FC    = 4
T_TAB   = 0xBC
T_USING = 0xBF

        .area   _D_print
nl:     .ds     1               ; a new line at the end

        .area   _PRINT

; Items up to the end of the statement: expressions, ";" between them, ","
; to the next 16-column zone, @ position, TAB(column); a new line at the
; end unless it ends with ";" or ",".
_do_print:
        ld      a, #1
1$:     ld      (nl), a
2$:     call    _at_end
        or      a
        jp      nz, 9$
        ld      hl, (_tp)
        ld      a, (hl)
        inc     hl
        cp      #';
        jr      z, 3$
        cp      #',
        jr      nz, 4$
        ld      (_tp), hl
        call    _out_column
        or      #15
        inc     a
        call    pad
        xor     a
        jr      1$
3$:     ld      (_tp), hl
        xor     a
        jr      1$
4$:     cp      #'@
        jr      nz, 5$
        ld      (_tp), hl
        call    _word_expr
        ld      hl, #-512
        add     hl, de
        ld      a, #E_FC
        jp      c, _bas_error
        ld      hl, #VIDEO
        add     hl, de
        call    _con_at
        call    _skip_sp
        cp      #',
        jr      nz, 8$
        inc     hl
        ld      (_tp), hl
        jr      8$
5$:     cp      #T_USING
        jr      nz, 51$
        ld      (_tp), hl
        jp      _print_using    ; the rest of the statement
51$:    cp      #T_TAB
        jr      nz, 6$
        ld      (_tp), hl
        call    _byte_expr
        push    af
        ld      a, #')
        call    _expect
        pop     af
        call    pad
        jr      8$
6$:     call    _expr
        ld      a, (_vtype)
        or      a
        jr      z, 7$
        ld      hl, (_sptr)
        ld      a, (_slen)
        ld      b, a
        inc     b
        jr      62$
61$:    ld      a, (hl)
        inc     hl
        push    hl
        push    bc
        call    _out_char
        pop     bc
        pop     hl
62$:    djnz    61$
        jr      8$
7$:     ld      hl, #-14        ; a number, with a blank after it
        add     hl, sp
        ld      sp, hl
        call    _num_format
        ld      hl, #0
        add     hl, sp
        call    _out_str
        ld      hl, #14
        add     hl, sp
        ld      sp, hl
        ld      a, #' 
        call    _out_char
8$:     ld      a, #1
        jp      1$
9$:     ld      a, (nl)
        or      a
        ret     z
        jp      _out_crlf

; Blanks until the column (along the printed line) is A.
pad:    push    af
        call    _out_column
        pop     bc
        cp      b
        ret     nc
        push    bc
        ld      a, #' 
        call    _out_char
        pop     af
        jr      pad
