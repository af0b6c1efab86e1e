; Expressions: numbers, strings, variables, arrays and functions, by
; their levels (the C twins in bas_expr.c are what the native build runs;
; tests hold the two to the same results).
        .module expr
        .globl  _expr, _expr_depth, _tp, _vtype, _facc, _slen, _sptr
        .globl  _skip_sp, _expect, _num_check, _str_check, _str_hold, _str_drop, _str_cmp
        .globl  _str_cat, _fp_store, _fp_load, _fp_cmp, _fp_word, _fp_from_int, _fp_neg
        .globl  _fp_add, _fp_sub, _fp_mul, _fp_div, _fp_pow, _num_parse, _var_ref, _var_zero
        .globl  _word_value, _expr_function, _expr_fn_call, _bas_error

E_SN     = 1
E_FC     = 4
E_OM     = 6
E_TM     = 12
T_FN     = 0xBE
T_VARPTR = 0xC0
T_USR    = 0xC1
T_THEN   = 0xCA
T_NOT    = 0xCB
T_STEP   = 0xCC
T_PLUS   = 0xCD
T_MINUS  = 0xCE
T_MUL    = 0xCF
T_DIV    = 0xD0
T_POW    = 0xD1
T_AND    = 0xD2
T_OR     = 0xD3
T_GT     = 0xD4
T_LT     = 0xD6
T_MIDS   = 0xFA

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
        call    not_level
1$:     call    _skip_sp
        cp      #T_AND
        ret     nz
        call    word_next
        push    de
        call    not_level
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

not_level:
        call    _skip_sp
        cp      #T_NOT
        jr      nz, rel_level
        call    adv
        call    depth_in
        call    not_level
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
        call    add_level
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
        call    add_level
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
        call    add_level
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

        .area   _EXPR2

add_level:
        call    mul_level
1$:     call    _skip_sp
        cp      #T_PLUS
        jr      z, 2$
        cp      #T_MINUS
        ret     nz
2$:     call    adv
        ld      c, a
        ld      a, (_vtype)
        or      a
        jr      z, 4$
        ld      a, c            ; strings: + only
        cp      #T_PLUS
        jp      nz, tm
        ld      hl, #-5         ; the left side held (a struct StrRoot)
        add     hl, sp
        ld      sp, hl
        call    _str_hold
        call    mul_level
        call    _str_check
        ld      hl, #0
        add     hl, sp
        call    _str_cat
        ld      hl, #5
        add     hl, sp
        ld      sp, hl
        jr      1$
4$:     push    bc              ; the operator, under the left number
        ld      hl, #-4
        add     hl, sp
        ld      sp, hl
        call    _fp_store
        call    mul_level
        call    _num_check
        ld      hl, #4
        add     hl, sp
        ld      a, (hl)
        ld      hl, #0
        add     hl, sp
        cp      #T_PLUS
        jr      nz, 5$
        call    _fp_add
        jr      6$
5$:     call    _fp_sub
6$:     pop     hl
        pop     hl
        pop     bc
        jr      1$

mul_level:
        call    unary_level
1$:     call    _skip_sp
        cp      #T_MUL
        jr      z, 2$
        cp      #T_DIV
        ret     nz
2$:     push    af              ; the operator, under the left number
        call    _num_check
        ld      hl, #-4
        add     hl, sp
        ld      sp, hl
        call    _fp_store
        call    adv
        call    unary_level
        call    _num_check
        ld      hl, #5
        add     hl, sp
        ld      a, (hl)
        ld      hl, #0
        add     hl, sp
        cp      #T_MUL
        jr      nz, 3$
        call    _fp_mul
        jr      4$
3$:     call    _fp_div
4$:     pop     hl
        pop     hl
        pop     af
        jr      1$

unary_level:
        call    _skip_sp
        cp      #T_MINUS
        jr      z, 1$
        cp      #T_PLUS
        jr      nz, pow_level
1$:     push    af
        call    adv
        call    depth_in
        call    unary_level
        ld      hl, #_expr_depth
        dec     (hl)
        call    _num_check
        pop     af
        cp      #T_MINUS
        ret     nz
        jp      _fp_neg

pow_level:
        call    primary
1$:     call    _skip_sp
        cp      #T_POW
        ret     nz
        ld      hl, #-4         ; the base
        add     hl, sp
        ld      sp, hl
        call    _fp_store
        call    _num_check
        call    adv
        call    _skip_sp
        cp      #T_MINUS
        jr      nz, 2$
        call    adv             ; as in 2^-3
        call    primary
        call    _fp_neg
        jr      3$
2$:     call    primary
3$:     call    _num_check
        ld      hl, #0
        add     hl, sp
        call    _fp_pow
        pop     hl
        pop     hl
        jr      1$

        .area   _EXPR3

; A number, a string in quotes, a variable, ( expression ), - or NOT and
; what follows, FN, VARPTR or a function.
primary:
        call    _skip_sp
        cp      #'"
        jr      nz, 3$
        inc     hl
        ld      (_sptr), hl
        ld      c, #0
1$:     ld      a, (hl)         ; up to the closing quote or the line's end
        or      a
        jr      z, 2$
        inc     hl
        cp      #'"
        jr      z, 2$
        inc     c
        jr      1$
2$:     ld      (_tp), hl
        ld      a, c
        ld      (_slen), a
        ld      a, #1
        ld      (_vtype), a
        ret
3$:     cp      #'.
        jr      z, 4$
        cp      #'0
        jr      c, 5$
        cp      #'9+1
        jr      nc, 5$
4$:     call    _num_parse
        ld      hl, (_tp)
        add     a, l
        ld      l, a
        adc     a, h
        sub     l
        ld      h, a
        ld      (_tp), hl
        xor     a
        ld      (_vtype), a
        ret
5$:     cp      #'(
        jr      nz, 6$
        call    adv
        call    _expr
        ld      a, #')
        jp      _expect
6$:     cp      #'A
        jr      c, 7$
        cp      #'Z+1
        jr      nc, 7$
        xor     a
        call    _var_ref
        ex      de, hl
        ld      a, (_vtype)
        or      a
        jp      z, _fp_load
        ld      de, #_slen      ; a string's length and address
        ld      bc, #3
        ldir
        ret
7$:     cp      #T_MINUS        ; as in 2*-3
        jr      nz, 8$
        call    adv
        call    unary_level
        call    _num_check
        jp      _fp_neg
8$:     cp      #T_NOT
        jp      z, not_level
        cp      #T_FN
        jr      nz, 9$
        call    adv
        jp      _expr_fn_call
9$:     cp      #T_VARPTR       ; where a variable's value is; it must exist
        jr      nz, 10$
        call    adv
        ld      a, #'(
        call    _expect
        xor     a
        call    _var_ref
        ld      hl, #_var_zero
        or      a
        sbc     hl, de
        ld      a, #E_FC
        jp      z, _bas_error
        push    de
        ld      a, #')
        call    _expect
        pop     hl
        jp      _word_value
10$:    cp      #T_USR          ; the functions' tokens
        jr      c, sn
        cp      #T_MIDS+1
        jr      nc, sn
        cp      #T_THEN
        jr      z, sn
        cp      #T_STEP
        jr      z, sn
        cp      #T_PLUS
        jr      c, 11$
        cp      #T_LT+1
        jr      c, sn
11$:    call    adv
        jp      _expr_function
sn:     ld      a, #E_SN
        jp      _bas_error
tm:     ld      a, #E_TM
        jp      _bas_error
