; FOR and NEXT (the C twins in bas_stmt.c are what the native build runs).
; A FOR record on BASIC's control stack, newest lowest: 'F', the
; variable's address, the text after the FOR, its line, the limit and the
; step (15 bytes).
        .module for_next
        .globl  _do_for, _do_next, _ctl_sp, _tp, _cur_line, _jumped, _vtype, _facc
        .globl  _var_ref, _expect, _num_expr, _skip_sp, _at_end, _bas_error
        .globl  _fp_store, _fp_load, _fp_add, _fp_cmp

CTL_TOP    = 0x7AE9
CTL_BOTTOM = 0x7A40
FOR_SIZE   = 15
E_NF       = 0
E_OM       = 6
E_TM       = 12
T_TO       = 0xBD
T_STEP     = 0xCC
T_EQ       = 0xD5

        .area   _FOR

; FOR variable = first TO limit [STEP step]; a FOR on a variable already
; looping replaces that loop (and those inside it).
_do_for:
        ld      a, #1
        call    _var_ref
        push    de                      ; the variable
        ld      a, (_vtype)
        or      a
        ld      a, #E_TM
        jp      nz, _bas_error
        ld      a, #T_EQ
        call    _expect
        call    _num_expr
        pop     hl
        push    hl
        call    _fp_store               ; its first value
        ld      a, #T_TO
        call    _expect
        call    _num_expr
        ld      hl, (_facc)
        push    hl
        ld      hl, (_facc + 2)
        push    hl                      ; the limit
        ld      hl, #0
        ld      (_facc), hl
        ld      h, #0x81
        ld      (_facc + 2), hl         ; a step of 1
        call    _skip_sp
        cp      #T_STEP
        jr      nz, 1$
        inc     hl
        ld      (_tp), hl
        call    _num_expr
1$:     ld      hl, #4
        add     hl, sp
        ld      e, (hl)
        inc     hl
        ld      d, (hl)                 ; the variable
        ld      hl, (_ctl_sp)
        ld      bc, #FOR_SIZE
2$:     call    for_rec
        jr      c, 3$
        call    for_var
        add     hl, bc
        jr      nz, 2$
        ld      (_ctl_sp), hl
3$:     ld      hl, (_ctl_sp)
        ld      bc, #-FOR_SIZE
        add     hl, bc
        push    de
        ld      de, #CTL_BOTTOM
        or      a
        sbc     hl, de
        add     hl, de
        pop     de
        ld      a, #E_OM
        jp      c, _bas_error
        ld      (_ctl_sp), hl
        ld      (hl), #'F
        inc     hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        ld      de, (_tp)
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        ld      de, (_cur_line)
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        pop     de                      ; the limit
        pop     bc
        ld      (hl), c
        inc     hl
        ld      (hl), b
        inc     hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        pop     de                      ; the variable
        jp      _fp_store               ; the step

        .area   _NEXT

; NEXT [variable [, variable...]]: the newest loop, or that of the
; variable (the loops inside it end); on at the text after its FOR while
; the variable has not passed the limit.
_do_next:
        call    _at_end
        ld      de, #0
        or      a
        jr      nz, 1$
        inc     a
        call    _var_ref
1$:     ld      hl, (_ctl_sp)
2$:     call    for_rec
        ld      a, #E_NF
        jp      c, _bas_error
        ld      a, d
        or      e
        jr      z, 3$
        call    for_var
        jr      z, 3$
        ld      bc, #FOR_SIZE
        add     hl, bc
        jr      2$
3$:     ld      (_ctl_sp), hl
        push    ix
        push    hl
        pop     ix
        ld      l, 1 (ix)
        ld      h, 2 (ix)
        push    hl
        call    _fp_load
        ld      bc, #11
        push    ix
        pop     hl
        add     hl, bc
        call    _fp_add
        pop     hl
        call    _fp_store               ; the variable plus the step
        ld      bc, #7
        push    ix
        pop     hl
        add     hl, bc
        call    _fp_cmp                 ; the sign of the limit less it
        bit     7, 13 (ix)
        jr      z, 4$
        neg                             ; a step below 0
4$:     or      a
        jp      m, 5$
        ld      l, 3 (ix)
        ld      h, 4 (ix)
        ld      (_tp), hl
        ld      l, 5 (ix)
        ld      h, 6 (ix)
        ld      (_cur_line), hl
        ld      a, #1
        ld      (_jumped), a
        pop     ix
        ret
5$:     ld      bc, #FOR_SIZE
        add     ix, bc
        ld      (_ctl_sp), ix
        pop     ix
        call    _skip_sp
        cp      #',
        ret     nz
        inc     hl
        ld      (_tp), hl
        jp      _do_next

        .area   _FORREC

; HL = a record on the control stack: carry unless it is a FOR's.
for_rec:
        push    de
        ld      de, #CTL_TOP
        or      a
        sbc     hl, de
        add     hl, de
        pop     de
        ccf
        ret     c
        ld      a, (hl)
        cp      #'F
        ret     z
        scf
        ret

; HL = a FOR record: Z when its variable is DE; HL, BC and DE kept.
for_var:
        push    hl
        inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        or      a
        sbc     hl, de
        pop     hl
        ret
