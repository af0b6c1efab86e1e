; The lower levels of expressions: the relations, NOT, AND and OR (the C
; twins in bas_expr.c are what the native build runs; a test holds the
; two to the same results).
        .module expr
        .globl  _expr, _not_level, _add_level, _expr_depth, _tp, _vtype, _facc
        .globl  _skip_sp, _num_check, _str_check, _str_hold, _str_drop, _str_cmp
        .globl  _fp_store, _fp_cmp, _fp_word, _fp_from_int, _bas_error

E_OM    = 6
T_NOT   = 0xCB
T_AND   = 0xD2
T_OR    = 0xD3
T_GT    = 0xD4

        .area   _EXPR

; An expression, its value in facc (vtype 0) or the string value.
_expr:
        call    depth_in        ; each nesting takes about 35 bytes of the stack
        call    and_level
1$:     call    _skip_sp
        cp      #T_OR
        jr      nz, 2$
        call    word_next
        push    de
        call    and_level
        call    right_word
        ld      a, l
        or      e
        ld      l, a
        ld      a, h
        or      d
        ld      h, a
        call    _fp_from_int
        jr      1$
2$:     ld      hl, #_expr_depth
        dec     (hl)
        ret

and_level:
        call    _not_level
1$:     call    _skip_sp
        cp      #T_AND
        ret     nz
        call    word_next
        push    de
        call    _not_level
        call    right_word
        ld      a, l
        and     e
        ld      l, a
        ld      a, h
        and     d
        ld      h, a
        call    _fp_from_int
        jr      1$

; The left side of AND or OR as a word in DE, tp past the operator.
word_next:
        call    _num_check
        call    _fp_word
; tp past the character at it; BC and DE kept.
adv:    ld      hl, (_tp)
        inc     hl
        ld      (_tp), hl
        ret

; The right side as a word in DE, the left one (under the return
; address) in HL.
right_word:
        call    _num_check
        call    _fp_word
        pop     bc
        pop     hl
        push    bc
        ret

; One level deeper; ?OM ERROR beyond 12.
depth_in:
        ld      hl, #_expr_depth
        inc     (hl)
        ld      a, (hl)
        cp      #13
        ret     c
        ld      a, #E_OM
        jp      _bas_error

_not_level:
        call    _skip_sp
        cp      #T_NOT
        jr      nz, rel_level
        call    adv
        call    depth_in
        call    _not_level
        ld      hl, #_expr_depth
        dec     (hl)
        call    _fp_word
        ld      a, e
        cpl
        ld      l, a
        ld      a, d
        cpl
        ld      h, a
        jp      _fp_from_int

; The relations <, =, > and their pairs in any order: -1 when true, 0.
rel_level:
        call    _add_level
1$:     ld      c, #0           ; 1 less, 2 equal, 4 greater
2$:     call    _skip_sp
        sub     #T_GT
        cp      #3
        jr      nc, 4$
        ld      b, a
        inc     b
        ld      a, #8
3$:     rrca
        djnz    3$
        or      c
        ld      c, a
        call    adv
        jr      2$
4$:     ld      a, c
        or      a
        ret     z
        push    bc
        ld      a, (_vtype)
        or      a
        jr      z, 5$
        ld      hl, #-5         ; the left string held (a struct StrRoot)
        add     hl, sp
        ld      sp, hl
        call    _str_hold
        call    _add_level
        call    _str_check
        call    _str_drop
        pop     hl
        ld      a, l            ; its length
        pop     de
        ld      d, e
        ld      e, h            ; its address now
        inc     sp
        call    _str_cmp
        jr      6$
5$:     ld      hl, #-4         ; the left number
        add     hl, sp
        ld      sp, hl
        call    _fp_store
        call    _add_level
        call    _num_check
        ld      hl, #0
        add     hl, sp
        call    _fp_cmp
        pop     hl
        pop     hl
6$:     pop     bc              ; true when bit r + 1 of the relations is set
        inc     a
        ld      b, a
        inc     b
        ld      a, c
7$:     rrca
        djnz    7$
        ld      de, #0
        ld      h, d
        ld      l, d
        jr      nc, 8$
        ld      hl, #0x8180     ; -1
8$:     ld      (_facc), de
        ld      (_facc+2), hl
        xor     a
        ld      (_vtype), a
        jr      1$
