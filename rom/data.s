; Finding the next DATA item for READ, and reading an item for READ and
; INPUT (the C twins in bas_io.c are what the native build runs).
        .module data
        .globl  _data_next, _data_ptr, _prog_start, _bas_error
        .globl  _read_item, _vtype, _slen, _sptr, _str_assign, _num_parse, _fp_store
        .globl  _do_read, _do_input, _var_ref, _skip_sp, _expect, _tp, _cur_line
        .globl  _out_char, _out_str, _edit_line

E_SN    = 1
E_OD    = 3
E_ID    = 11
E_BREAK = 19
INPUT_BUF = 0x79E9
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

        .area   _READ_ITEM

; read_item(HL = the variable, DE = the text): one item read into the
; variable (vtype set): a string in quotes, or up to a comma or colon
; without its trailing blanks, or a number. Returns DE after it and the
; blanks that follow, or 0 when a number was expected and not found.
_read_item:
        ex      de, hl
        call    blanks
        ld      a, (_vtype)
        or      a
        jr      z, 8$
        push    de
        ld      d, h
        ld      e, l
        ld      a, (hl)
        cp      #'"
        jr      nz, 4$
        inc     hl              ; in quotes
        inc     de
3$:     ld      a, (hl)
        or      a
        jr      z, 7$
        cp      #'"
        jr      z, 7$
        inc     hl
        jr      3$
4$:     ld      a, (hl)         ; up to a comma or colon
        or      a
        jr      z, 5$
        cp      #',
        jr      z, 5$
        cp      #':
        jr      z, 5$
        inc     hl
        jr      4$
5$:     push    hl              ; without the trailing blanks
6$:     ld      a, l
        sub     e
        jr      z, 61$
        dec     hl
        ld      a, (hl)
        cp      #' 
        jr      z, 6$
        inc     hl
61$:    ld      a, l
        sub     e
        ld      (_slen), a
        pop     hl
        jr      71$
7$:     ld      a, l
        sub     e
        ld      (_slen), a
        ld      a, (hl)
        or      a
        jr      z, 71$
        inc     hl              ; the closing quote
71$:    ld      (_sptr), de
        ex      (sp), hl
        call    _str_assign
        pop     hl
        jr      blanks_de
8$:     push    de
        push    hl
        call    _num_parse
        pop     hl
        pop     de
        or      a
        jr      nz, 81$
        ld      d, a            ; no number
        ld      e, a
        ret
81$:    ld      c, a
        ld      b, #0
        add     hl, bc
        push    hl
        ex      de, hl
        call    _fp_store
        pop     hl
blanks_de:
        call    blanks
        ex      de, hl
        ret

; HL past blanks
blanks: ld      a, (hl)
        cp      #' 
        ret     nz
        inc     hl
        jr      blanks

        .area   _DO_READ

; READ variables, from the DATA items on.
_do_read:
        ld      a, #1
        call    _var_ref
        push    de
        ld      hl, (_data_ptr)
        ld      a, h
        or      l
        jr      z, 1$
        ld      a, (hl)
        call    iend
        jr      nz, 2$
1$:     call    _data_next
2$:     ld      de, (_data_ptr)
        pop     hl
        call    _read_item
        ld      a, d
        or      e
        jr      z, 3$
        ld      a, (de)
        call    iend
        jr      z, 4$
3$:     ld      a, #E_SN
        jp      _bas_error
4$:     ld      (_data_ptr), de
        call    _skip_sp
        cp      #',
        ret     nz
        inc     hl
        ld      (_tp), hl
        jr      _do_read

; Z when A ends an item: NUL, ',' or ':'
iend:   or      a
        ret     z
        cp      #',
        ret     z
        cp      #':
        ret

        .area   _DO_INPUT

; INPUT ["prompt";] variables: ?REDO for a number not given, ?? for more
; items, ?EXTRA IGNORED for items left over.
_do_input:
        ld      hl, (_cur_line)
        inc     hl
        ld      a, h
        or      l
        ld      a, #E_ID
        jp      z, _bas_error
        call    _skip_sp
        cp      #'"
        jr      nz, 3$
1$:     inc     hl
        ld      a, (hl)
        or      a
        jr      z, 2$
        cp      #'"
        jr      z, 21$
        push    hl
        call    _out_char
        pop     hl
        jr      1$
21$:    inc     hl
2$:     ld      (_tp), hl
        ld      a, #';
        call    _expect
3$:     ld      hl, (_tp)
        push    hl              ; the variables' start
4$:     ld      hl, #s_q
5$:     call    iline
        pop     hl
        push    hl
        ld      (_tp), hl
6$:     push    de
        ld      a, #1
        call    _var_ref
        ex      de, hl
        pop     de
        call    _read_item
        ld      a, d
        or      e
        jr      z, 7$
        ld      a, (de)
        or      a
        jr      z, 8$
        cp      #',
        jr      z, 8$
7$:     ld      hl, #s_redo
        call    _out_str
        jr      4$
8$:     push    de
        call    _skip_sp
        pop     de
        cp      #',
        jr      z, 9$
        pop     hl
        ld      a, (de)
        or      a
        ret     z
        ld      hl, #s_extra
        jp      _out_str
9$:     inc     hl
        ld      (_tp), hl
        ld      a, (de)
        inc     de
        or      a
        jr      nz, 6$
        ld      hl, #s_qq
        call    iline
        jr      6$

; The prompt at HL, then a line into the input buffer (DE at it).
iline:  call    _out_str
        call    _edit_line
        or      a
        ld      a, #E_BREAK
        jp      nz, _bas_error
        ld      de, #INPUT_BUF
        ret

s_qq:   .ascii  "?"
s_q:    .asciz  "? "
s_redo: .asciz  "?REDO\r"
s_extra: .asciz "?EXTRA IGNORED\r"
