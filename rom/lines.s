; The program's lines: one found, stored, replaced or deleted, and the
; links rebuilt (the C twins in bas_lines.c are what the native build
; runs; a test holds the two to the same program).
; A line: the link to the next one (0 at the end), its number, the
; tokenized text and a 0.
        .module lines
        .globl  _line_store, _line_find, _prog_relink, _vars_clear, _bas_error

STR_START = 0x78A0
PROG_START = 0x78A4
PROG_END  = 0x78F9
STACK_RESERVE = 640
E_OM      = 6

        .area   _LINES

; HL = the line's number, DE = its text, tokenized, and on the stack its
; length, 0 to delete it. ?OM ERROR when it does not fit below the
; processor stack's room (the line is then gone).
_line_store:
        pop     bc
        dec     sp
        pop     af              ; the length, off the stack
        push    bc
        push    af
        push    de              ; the text
        push    hl              ; the number
        dec     sp
        ex      de, hl
        ld      hl, #0
        add     hl, sp
        ex      de, hl
        call    _line_find      ; DE = where it goes
        ld      hl, #0
        add     hl, sp
        ld      a, (hl)         ; that number is there
        inc     sp
        ld      iy, #0
        add     iy, sp          ; the number, the text, the length at 5
        ld      hl, (PROG_END)
        or      a
        jr      z, 2$
        push    de              ; the old line out: what follows moves down
        ex      de, hl
        ld      c, (hl)
        inc     hl
        ld      b, (hl)         ; the next line
        ex      de, hl
        or      a
        sbc     hl, bc
        push    bc
        ld      b, h
        ld      c, l
        pop     hl
        pop     de
        push    de
        ld      a, b
        or      c
        jr      z, 1$
        ldir
1$:     ex      de, hl          ; the end now
        pop     de
2$:     ld      c, 5 (iy)
        ld      a, c
        or      a
        jr      z, 9$
        ld      b, #0
        push    hl
        ld      hl, #5          ; the link, the number, the text, the 0
        add     hl, bc
        ld      b, h
        ld      c, l
        pop     hl
        push    hl
        push    de
        add     hl, bc
        ld      de, #64
        add     hl, de
        ex      de, hl
        ld      hl, (STR_START)
        push    bc
        ld      bc, #-STACK_RESERVE
        add     hl, bc
        pop     bc
        or      a
        sbc     hl, de
        pop     de
        pop     hl
        jr      nc, 3$
        ld      (PROG_END), hl
        call    _prog_relink
        call    _vars_clear
        ld      a, #E_OM
        jp      _bas_error
3$:     push    de              ; what follows moves up
        push    hl
        or      a
        sbc     hl, de
        ex      (sp), hl
        dec     hl
        ld      d, h
        ld      e, l
        ex      de, hl
        add     hl, bc
        ex      de, hl
        pop     bc
        ld      a, b
        or      c
        jr      z, 4$
        lddr
4$:     pop     hl
        ld      (hl), #1        ; any link until relinked
        inc     hl
        inc     hl
        ld      a, 0 (iy)
        ld      (hl), a
        inc     hl
        ld      a, 1 (iy)
        ld      (hl), a
        inc     hl
        ex      de, hl
        ld      l, 2 (iy)
        ld      h, 3 (iy)
        ld      c, 5 (iy)
        ld      b, #0
        ldir
        xor     a
        ld      (de), a
9$:     call    _prog_relink
        call    _vars_clear
        ld      hl, #6
        add     hl, sp
        ld      sp, hl
        ret

        .area   _LINEFIND

; HL = a line number, DE = a byte set to 1 when that number is there, else
; 0; DE = the first line whose number is that or more, or the end link.
_line_find:
        xor     a
        ld      (de), a
        push    de
        ex      de, hl
        ld      hl, (PROG_START)
1$:     ld      a, (hl)
        inc     hl
        or      (hl)
        dec     hl
        jr      z, 3$           ; the end
        push    hl
        inc     hl
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        or      a
        sbc     hl, de
        pop     hl
        jr      nc, 2$
        ld      a, (hl)         ; the next line
        inc     hl
        ld      h, (hl)
        ld      l, a
        jr      1$
2$:     jr      nz, 3$
        ex      (sp), hl        ; that number
        ld      (hl), #1
        ex      (sp), hl
3$:     ex      de, hl
        pop     hl
        ret

; The links rebuilt after the lines have moved, and the program's end.
_prog_relink:
        ld      hl, (PROG_START)
1$:     ld      a, (hl)
        inc     hl
        or      (hl)
        dec     hl
        jr      z, 3$
        ld      d, h            ; the line
        ld      e, l
        inc     hl
        inc     hl
        inc     hl
2$:     inc     hl              ; past its text and the 0
        ld      a, (hl)
        or      a
        jr      nz, 2$
        inc     hl
        ex      de, hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        ex      de, hl
        jr      1$
3$:     inc     hl
        inc     hl
        ld      (PROG_END), hl
        ret
