; The garbage collection of the string space (the C twin in bas_vars.c is
; what the native build runs; a test holds the two to the same bytes).
        .module str_gc
        .globl  _str_gc, _str_ptr, _str_temp

MEM_TOP   = 0x78B1
PROG_END  = 0x78F9
ARR_START = 0x78FB
ARR_END   = 0x78FD

        .area   _D_strgc
gc_top:   .ds 2                 ; where the strings kept so far begin
gc_limit: .ds 2                 ; strings from here up are done
gc_best:  .ds 2                 ; descriptor of the highest one below it
gc_besta: .ds 2                 ; and its address, 0 for none yet

        .area   _STRGC

; Moves the strings still in use to the top of the string space, highest
; first, so that each move goes up (or stays).
_str_gc:
        ld      hl, (MEM_TOP)
        ld      (gc_top), hl
        ld      (gc_limit), hl
gc_round:
        ld      hl, #0
        ld      (gc_best), hl
        ld      (gc_besta), hl
        ld      hl, (PROG_END)
gc_simple:                      ; 6 bytes each: the name, then the value
        ld      de, (ARR_START)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, gc_arrays
        inc     hl
        bit     7, (hl)
        inc     hl
        call    nz, gc_visit
        ld      de, #4
        add     hl, de
        jr      gc_simple
gc_arrays:                      ; the name, the size, the dimensions, elements
        ld      de, (ARR_END)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, gc_found
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      c, (hl)
        inc     hl
        ld      b, (hl)
        inc     hl              ; at the number of dimensions
        push    hl
        dec     hl
        dec     hl
        dec     hl
        dec     hl
        add     hl, bc          ; the next array
        ex      (sp), hl
        rla
        jr      nc, 2$          ; not strings
        ld      a, (hl)
        inc     hl
        add     a, a
        ld      c, a
        ld      b, #0
        add     hl, bc          ; the first element
1$:     pop     de
        push    de
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, 2$
        call    gc_visit
        inc     hl
        inc     hl
        inc     hl
        inc     hl
        jr      1$
2$:     pop     hl
        jr      gc_arrays
gc_found:
        ld      hl, (gc_best)
        ld      a, h
        or      l
        jr      z, gc_done
        ld      de, (gc_besta)
        ld      (gc_limit), de
        ld      c, (hl)
        ld      b, #0
        push    hl
        ld      hl, (gc_top)
        sbc     hl, bc          ; carry clear from OR above
        ld      (gc_top), hl
        push    hl
        ex      de, hl          ; from the end down, as the move goes up
        add     hl, bc
        dec     hl
        ex      de, hl
        add     hl, bc
        dec     hl
        ex      de, hl
        lddr
        pop     de
        pop     hl
        inc     hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        jp      gc_round
gc_done:
        ld      hl, (gc_top)
        ld      (_str_ptr), hl
        ld      hl, #0
        ld      (_str_temp), hl
        ret

; HL = a string descriptor (length, address), kept: the new best when
; the string is not empty, in the string space, below the limit and
; above the best so far.
gc_visit:
        ld      a, (hl)
        or      a
        ret     z
        push    hl
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      hl, (_str_ptr)
        ex      de, hl
        or      a
        sbc     hl, de
        jr      c, 1$
        add     hl, de
        ld      de, (gc_limit)
        or      a
        sbc     hl, de
        jr      nc, 1$
        add     hl, de
        ld      de, (gc_besta)
        or      a
        sbc     hl, de
        jr      c, 1$
        jr      z, 1$
        add     hl, de
        ld      (gc_besta), hl
        pop     hl
        ld      (gc_best), hl
        ret
1$:     pop     hl
        ret
