; The string space: its allocation and its garbage collection (the C twins
; in bas_vars.c are what the native build runs; a test holds the two
; collections to the same bytes).
        .module str_gc
        .globl  _str_gc, _str_idle, _str_alloc, _str_cat, _str_hold, _str_drop, _str_ptr, _str_temp
        .globl  _slen, _sptr, _str_roots, _bas_error

STR_START = 0x78A0
MEM_TOP   = 0x78B1
PROG_END  = 0x78F9
ARR_START = 0x78FB
ARR_END   = 0x78FD
E_OS      = 13
E_LS      = 14

        .area   _D_strgc
; The string value (length, address) and the chain of the strings that C
; holds while it works out more of an expression (struct StrRoot: a length,
; an address and the next one, 0 at the end), in that order, so that the
; value is the chain's first link.
_slen:      .ds 1
_sptr:      .ds 2
_str_roots: .ds 2
gc_top:   .ds 2                 ; the strings kept so far begin here
gc_end:   .ds 2                 ; the next block to move: its end, 0 for none
gc_len:   .ds 1                 ; and its length
gc_from:  .ds 2                 ; the block moved last: where it was
gc_moved: .ds 1                 ; and its length, 0 for none

        .area   _STRALLOC

; A = length; DE = the new string. When it does not fit the unused
; strings are collected first; ?OS ERROR when it still does not.
_str_alloc:
        ld      c, a
        ld      b, #0
        call    1$
        ret     nc
        push    bc
        call    _str_gc
        pop     bc
        call    1$
        ret     nc
        ld      a, #E_OS
        jp      _bas_error
1$:     ld      hl, (_str_ptr)  ; carry when BC bytes do not fit
        ld      de, (STR_START)
        or      a
        sbc     hl, de
        sbc     hl, bc
        ret     c
        add     hl, de
        ex      de, hl
        ld      (_str_ptr), de
        ld      (_str_temp), de
        ret

        .area   _STRHOLD

; HL = a struct StrRoot: holds the string value in it, linked first into
; the chain.
_str_hold:
        ex      de, hl
        ld      hl, #_slen
        ld      bc, #5
        ldir
        ld      hl, #-5
        add     hl, de
        ld      (_str_roots), hl
        ret

        .area   _STRCAT

; HL = the struct StrRoot holding the left side of +, the string value its
; right side: the value becomes the two together, the root unlinked.
; ?LS ERROR beyond 255 characters.
_str_cat:
        ld      a, (_slen)
        add     a, (hl)
        jr      c, 9$
        push    hl
        call    _str_alloc      ; may move both sides
        pop     hl
        push    de
        ld      c, (hl)         ; the left side
        ld      b, #0
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        call    1$
        ld      hl, (_sptr)     ; the right side
        ld      a, (_slen)
        ld      c, a
        call    1$
        call    _str_drop       ; the left side is the newest held
        pop     hl
        ld      (_sptr), hl
        ex      de, hl
        or      a
        sbc     hl, de
        ld      a, l
        ld      (_slen), a
        ret
1$:     ld      a, c            ; C bytes from HL to DE
        or      a
        ret     z
        ldir
        ret
9$:     ld      a, #E_LS
        jp      _bas_error

        .area   _STRDROP

; Unlinks the newest string held.
_str_drop:
        ld      hl, (_str_roots)
        inc     hl
        inc     hl
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ld      (_str_roots), hl
        ret

        .area   _STRGC

; Between statements: no strings held, no string value, no temporary
; string; the collection when fewer than 256 bytes are free.
_str_idle:
        xor     a
        ld      (_slen), a
        ld      h, a
        ld      l, a
        ld      (_str_roots), hl
        ld      (_str_temp), hl
        ld      hl, (_str_ptr)
        ld      de, (STR_START)
        sbc     hl, de          ; carry clear
        ld      a, h
        or      a
        ret     nz

; Moves the strings still in use to the top of the string space, the one
; that ends highest first (the longest of those that end together, which
; holds the others: a string taken out of another lies within it), so
; that each move goes up (or stays). The strings within a block moved are
; moved with it, on the next pass over the descriptors.
_str_gc:
        ld      hl, (MEM_TOP)
        ld      (gc_top), hl
        xor     a
        ld      (gc_moved), a
gc_round:
        ld      hl, #0
        ld      (gc_end), hl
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
        jr      nc, gc_chain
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
gc_chain:                       ; the string value, then what C holds
        ld      hl, #_slen
1$:     call    gc_visit
        inc     hl
        inc     hl
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        or      h
        jr      nz, 1$
        ld      hl, (gc_end)
        ld      a, h
        or      l
        jr      z, gc_done
        ld      a, (gc_len)
        ld      (gc_moved), a
        ld      c, a
        ld      b, #0
        dec     hl              ; from the block's last byte down
        ld      de, (gc_top)
        dec     de
        lddr
        inc     de
        ld      (gc_top), de
        inc     hl
        ld      (gc_from), hl
        jp      gc_round
gc_done:
        ld      hl, (gc_top)
        ld      (_str_ptr), hl
        ld      l, a            ; A = 0 here
        ld      h, a
        ld      (_str_temp), hl
        ret

; HL = a string descriptor (length, address), kept. One within the block
; moved last goes with it; one not moved yet, in the string space, is the
; next block when it ends higher than the one so far, or as high and is
; longer.
gc_visit:
        ld      a, (hl)
        or      a
        ret     z
        push    hl
        ld      c, a
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ld      de, (gc_from)
        or      a
        sbc     hl, de          ; the offset in the block moved last
        ld      a, h
        or      a
        jr      nz, 1$
        ld      a, (gc_moved)
        cp      l
        jr      z, 1$
        jr      c, 1$
        ld      de, (gc_top)    ; where the block is now
        add     hl, de
        ex      de, hl
        pop     hl
        push    hl
        inc     hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        jr      9$
1$:     add     hl, de          ; the address again
        ld      de, (_str_ptr)
        or      a
        sbc     hl, de
        jr      c, 9$           ; not in the string space
        add     hl, de
        ld      de, (gc_top)
        sbc     hl, de          ; carry clear
        jr      nc, 9$          ; moved already
        add     hl, de
        ld      b, #0
        add     hl, bc          ; its end
        ld      de, (gc_end)
        or      a
        sbc     hl, de
        jr      c, 9$           ; ends lower
        jr      nz, 2$          ; ends higher
        ld      a, (gc_len)
        cp      c
        jr      nc, 9$          ; not longer
2$:     add     hl, de
        ld      (gc_end), hl
        ld      a, c
        ld      (gc_len), a
9$:     pop     hl
        ret
