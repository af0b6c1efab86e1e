; The functions of expressions (INKEY$ to MID$) and RND's generator; the
; C twins in bas_func.c are what the native build runs, and a test holds
; the two to the same results.
        .module func
        .globl  _expr_function, _expr_fn_call, _rnd_seed
        .globl  _var_ref, _var_fn, _var_zero, _str_roots, _fp_store
        .globl  _tp, _vtype, _facc, _slen, _sptr, _str_ptr, _err_num, _err_line
        .globl  _expect, _expr, _byte_expr, _fp_byte, _str_expr, _str_check, _num_check
        .globl  _skip_sp, _bas_error, _word_value, _str_alloc, _str_hold, _str_drop
        .globl  _str_find, _key_get, _con_pos, _io_in, _usr_call, _gfx_point
        .globl  _fp_from_word, _fp_from_int, _fp_word, _fp_fix, _fp_int, _fp_sqr, _fp_log
        .globl  _fp_exp, _fp_cos, _fp_sin, _fp_tan, _fp_atn, _num_format, _num_parse
        .globl  __moduint

TICKS     = 0x78B3
USR_ADDR  = 0x788E
USR_VAL   = 0x7921
STR_START = 0x78A0
ARR_END   = 0x78FD
STACK_RESERVE = 640
E_SN      = 1
E_FC      = 4
E_TM      = 12
E_UF      = 17
T_EQ      = 0xD5
T_USR     = 0xC1
T_ERL     = 0xC2
T_ERR     = 0xC3
T_STRINGS = 0xC4
T_INSTR   = 0xC5
T_POINT   = 0xC6
T_MEM     = 0xC8
T_INKEYS  = 0xC9
T_SGN     = 0xD7
T_FRE     = 0xDA
T_PEEK    = 0xE5
T_FIX     = 0xF2
T_LEN     = 0xF3
T_STRS    = 0xF4
T_VAL     = 0xF5
T_ASC     = 0xF6
T_CHRS    = 0xF7
T_LEFTS   = 0xF8
T_RIGHTS  = 0xF9
T_MIDS    = 0xFA

        .area   _D_func
rnd_state:  .ds 2

        .area   _FUNC

; A = the function's token, tp after it: the function's value.
_expr_function:
        cp      #T_INKEYS
        jr      nz, 1$
        call    _key_get
        jp      str_one
1$:     cp      #T_MEM
        jp      z, free_bytes
        ld      hl, (_err_line)
        cp      #T_ERL
        jr      z, 2$
        cp      #T_ERR
        jr      nz, 3$
        ld      a, (_err_num)
        ld      l, a
        ld      h, #0
2$:     jp      _word_value
3$:     push    af
        ld      a, #'(
        call    _expect
        pop     af
        cp      #T_STRINGS
        jp      z, string_fn
        cp      #T_LEFTS
        jp      nc, substr
        ld      hl, #close      ; the numbers' ")" after them
        push    hl
        cp      #T_INSTR
        jr      nz, 4$
        call    instr_fn
        jp      byte_value
4$:     cp      #T_POINT
        jp      z, point
        push    af
        call    _expr
        pop     af
        cp      #T_FRE
        jr      z, fre
        cp      #T_LEN
        jr      z, len
        cp      #T_VAL
        jp      z, val
        cp      #T_ASC
        jr      z, asc
        push    af
        call    _num_check
        pop     af
        cp      #T_FIX
        jp      z, _fp_fix
        cp      #T_USR
        jp      z, usr
        cp      #T_CHRS
        jp      z, chrs
        cp      #T_STRS
        jp      z, strs
        sub     #T_SGN
        cp      #T_PEEK-T_SGN+1
        jr      nc, sn
        add     a, a
        ld      c, a
        ld      b, #0
        ld      hl, #num_fns
        add     hl, bc
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        jp      (hl)
sn:     ld      a, #E_SN
        jp      _bas_error

close:  ld      a, #')
        call    _expect
        xor     a
        ld      (_vtype), a
        ret

; The bytes free between the arrays and the strings, less the stack's.
free_bytes:
        ld      hl, (STR_START)
        ld      de, (ARR_END)
        or      a
        sbc     hl, de
        ld      de, #-STACK_RESERVE
        add     hl, de
        jp      _word_value

fre:    ld      a, (_vtype)
        or      a
        jr      z, free_bytes
        ld      hl, (_str_ptr)  ; the string space's bytes free
        ld      de, (STR_START)
        sbc     hl, de          ; carry clear
        jp      _fp_from_word

asc:    call    _str_check
        ld      a, (_slen)
        or      a
        jr      z, fc
        ld      hl, (_sptr)
        ld      a, (hl)
        jr      byte_value
len:    call    _str_check
        ld      a, (_slen)
byte_value:
        ld      l, a
        ld      h, #0
        jp      _fp_from_word

point:  call    _byte_expr
        push    af
        ld      a, #',
        call    _expect
        call    _byte_expr
        pop     bc
        cp      #64
        jr      nc, fc
        ld      l, a
        ld      a, b
        cp      #128
        jr      nc, fc
        call    _gfx_point
        jr      byte_value
fc:     ld      a, #E_FC
        jp      _bas_error

usr:    call    _fp_word
        ld      (USR_VAL), de
        ld      hl, (USR_ADDR)
        call    _usr_call
        ld      hl, (USR_VAL)
        jp      _fp_from_int

chrs:   pop     hl              ; no number: its ")" before the character
        ld      a, #')
        call    _expect
        call    _fp_byte
; The one character A as the string value, none for 0.
str_one:
        or      a
        jr      z, str_new
        push    af
        ld      a, #1
        call    _str_alloc
        pop     af
        ld      (de), a
        ld      a, #1
; The A bytes made last as the string value.
str_new:
        ld      hl, (_str_ptr)
; The A bytes at HL as the string value.
str_value:
        ld      (_sptr), hl
        ld      (_slen), a
        ld      a, #1
        ld      (_vtype), a
        ret

        .area   _FUNCSTR

; LEFT$, RIGHT$ and MID$ (A = the token), held while their numbers are
; worked out.
substr:
        push    af
        call    _str_expr
        ld      hl, #-5
        add     hl, sp
        ld      sp, hl          ; a struct StrRoot, the token above it
        call    _str_hold
        ld      a, #',
        call    _expect
        call    _byte_expr
        ld      c, a            ; the count
        ld      b, #1           ; the start
        ld      hl, #6
        add     hl, sp
        ld      a, (hl)
        cp      #T_MIDS
        jr      nz, 2$
        ld      a, c
        or      a
        jp      z, fc
        ld      b, c
        ld      c, #255
        push    bc
        call    _skip_sp
        cp      #',
        jr      nz, 1$
        inc     hl
        ld      (_tp), hl
        call    _byte_expr
        pop     bc
        ld      c, a
        push    bc
1$:     pop     bc
        jr      3$
2$:     cp      #T_RIGHTS
        jr      nz, 3$
        ld      hl, #0
        add     hl, sp
        ld      a, (hl)
        sub     c
        jr      c, 3$
        jr      z, 3$
        inc     a
        ld      b, a            ; the last count of them
3$:     ld      hl, #0
        add     hl, sp
        ld      a, (hl)
        sub     b
        ld      e, #0
        jr      c, 4$           ; from beyond the end: none
        inc     a
        cp      c
        jr      c, 31$
        ld      a, c
31$:    ld      e, a
4$:     push    de
        push    bc
        ld      a, #')
        call    _expect
        call    _str_drop
        pop     bc
        pop     de
        inc     sp
        pop     hl              ; the string's address now
        pop     af
        pop     af
        ld      c, b
        ld      b, #0
        dec     hl
        add     hl, bc
        ld      a, e
        jp      str_value

; STR$: the number as PRINT shows it.
strs:   pop     hl              ; no number: its ")" after the string
        ld      hl, #-14
        add     hl, sp
        ld      sp, hl
        call    _num_format
        ld      hl, #0
        add     hl, sp
        xor     a
        ld      b, a
        ld      c, a
        cpir
        ld      a, c
        cpl
        ld      c, a            ; its length
        ld      b, #0
        push    bc
        call    _str_alloc
        pop     bc
        ld      hl, #0
        add     hl, sp
        ldir
        ld      hl, #14
        add     hl, sp
        ld      sp, hl
        ex      de, hl          ; the string's end
        ld      de, (_str_ptr)
        or      a
        sbc     hl, de
        ld      a, l
        push    af
        ld      a, #')
        call    _expect
        pop     af
        jp      str_new

; STRING$(n, c) and STRING$(n, "c"): n copies of the character.
string_fn:
        call    _byte_expr
        push    af
        ld      a, #',
        call    _expect
        call    _expr
        ld      a, (_vtype)
        or      a
        jr      z, 1$
        ld      a, (_slen)      ; the string's first character
        or      a
        jp      z, fc
        ld      hl, (_sptr)
        ld      a, (hl)
        jr      2$
1$:     call    _fp_byte
2$:     pop     bc
        ld      c, a
        push    bc
        ld      a, b
        call    _str_alloc
        pop     bc
        push    bc
        ex      de, hl
        inc     b
        jr      4$
3$:     ld      (hl), c
        inc     hl
4$:     djnz    3$
        ld      a, #')
        call    _expect
        pop     af
        jp      str_new

; INSTR([start,] a$, b$) with a start of 1-255, into A: 0 past the end
; of a$, the start for an empty b$, else where b$ is found from there, or
; 0.
instr_fn:
        call    _expr
        ld      c, #1
        ld      a, (_vtype)
        or      a
        jr      nz, 1$
        call    _fp_byte
        push    af
        ld      a, #',
        call    _expect
        call    _str_expr
        pop     af
        ld      c, a
1$:     ld      a, c
        or      a
        jp      z, fc
        push    bc
        ld      hl, #-5
        add     hl, sp
        ld      sp, hl          ; a$ held in a struct StrRoot, the start above it
        call    _str_hold
        ld      a, #',
        call    _expect
        call    _str_expr
        call    _str_drop
        pop     hl              ; its length, its address now
        pop     de
        ld      d, e
        ld      e, h
        ld      b, l
        pop     hl              ; the start
        inc     sp
        ld      a, b
        sub     h
        jr      c, 2$
        inc     a
        ld      c, h
        ld      l, h
        dec     l
        ld      h, #0
        add     hl, de
        ex      de, hl
        push    bc
        call    _str_find
        pop     bc
        or      a
        ret     z
        add     a, c
        dec     a
        ret
2$:     xor     a
        ret

; VAL: the number at the string's start (up to 15 characters of it).
val:    call    _str_check
        ld      hl, #-16
        add     hl, sp
        ld      sp, hl
        ex      de, hl
        ld      hl, (_sptr)
        ld      a, (_slen)
        cp      #15
        jr      c, 1$
        ld      a, #15
1$:     ld      c, a
        ld      b, #0
        or      a
        jr      z, 2$
        ldir
2$:     xor     a
        ld      (de), a
        ld      hl, #0
        add     hl, sp
        call    _num_parse
        ld      hl, #16
        add     hl, sp
        ld      sp, hl
        ret

        .area   _FUNCNUM

; SGN to PEEK in token order (FRE is handled before: it also takes a
; string). Each returns to close.
num_fns:
        .dw     sgn, _fp_int, abs, 0, inp, pos, _fp_sqr, rnd, _fp_log, _fp_exp
        .dw     _fp_cos, _fp_sin, _fp_tan, _fp_atn, peek

sgn:    ld      hl, #_facc+3
        ld      a, (hl)
        or      a
        ret     z
        ld      (hl), #0x81
        dec     hl
        ld      a, (hl)
        and     #0x80
        ld      (hl), a
        dec     hl
        ld      (hl), #0
        dec     hl
        ld      (hl), #0
        ret

abs:    ld      hl, #_facc+2
        res     7, (hl)
        ret

inp:    call    _fp_byte
        call    _io_in
        jr      fn_byte
pos:    call    _con_pos
        jr      fn_byte
peek:   call    _fp_word
        ld      a, (de)
fn_byte:
        ld      l, a
        ld      h, #0
        jp      _fp_from_word

; A negative number starts its own sequence; then, and below 1, a
; fraction, else a whole number from 1 to the number.
rnd:    ld      a, (_facc+2)
        rla
        jr      nc, 1$
        ld      hl, (_facc)
        ld      de, (_facc+2)
        call    rnd_mix
        ld      hl, #0
        ld      (_facc), hl
        ld      (_facc+2), hl
1$:     ld      a, (_facc+3)
        cp      #0x81
        jr      nc, 2$
        call    rnd_next
        call    _fp_from_word
        ld      hl, #_facc+3
        ld      a, (hl)
        or      a
        ret     z
        sub     #16
        ld      (hl), a
        ret
2$:     call    _fp_word        ; first: its ?FC leaves the sequence alone
        push    de
        call    rnd_next
        pop     de
        call    __moduint
        inc     de
        ex      de, hl
        jp      _fp_from_word

; HL = the next of the generator's 65535 numbers (xorshift 7, 9, 8).
rnd_next:
        ld      hl, (rnd_state)
        ld      a, h
        or      l
        jr      nz, 1$
        ld      hl, #0x2545
1$:     ld      a, h            ; ^= << 7
        rra
        ld      a, l
        rra
        ld      d, a
        ld      a, #0
        rra
        xor     l
        ld      l, a
        ld      a, d
        xor     h
        ld      h, a
        srl     a               ; ^= >> 9
        xor     l
        ld      l, a
        xor     h               ; ^= << 8
        ld      h, a
        ld      (rnd_state), hl
        ret

; RANDOM: the frame count mixed in.
_rnd_seed:
        ld      hl, (TICKS)
        set     0, l
        ld      de, (rnd_state)
; The state becomes HL ^ DE.
rnd_mix:
        ld      a, l
        xor     e
        ld      l, a
        ld      a, h
        xor     d
        ld      h, a
        ld      (rnd_state), hl
        ret

        .area   _FUNCFN

; FN name(argument): the definition's expression with its parameter
; holding the argument for the while, then its own value again.
_expr_fn_call:
        ld      a, #1
        ld      (_var_fn), a
        xor     a
        call    _var_ref        ; the function
        ld      a, (_vtype)
        push    af              ; its type
        ex      de, hl
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)         ; its definition (0: none)
        ld      a, d
        or      e
        jp      z, uf
        push    de
        ld      a, #'(
        call    _expect
        call    _expr
        ld      a, #')
        call    _expect
        pop     hl
        ld      de, (_tp)
        push    de              ; where to go on
        ld      a, (_vtype)
        push    af              ; the argument's type
        ld      (_tp), hl
        ld      a, #'(
        call    _expect
        xor     a
        call    _var_ref        ; the parameter, made by DEF
        ld      hl, #_var_zero
        or      a
        sbc     hl, de
        jr      z, uf
        pop     af
        push    af
        ld      hl, #_vtype
        cp      (hl)
        jr      nz, tm
        push    de
        ld      a, #')
        call    _expect
        ld      a, #T_EQ
        call    _expect
        pop     de
        ld      hl, #-5
        add     hl, sp
        ld      sp, hl          ; the parameter's own value (a struct StrRoot)
        push    de
        ex      de, hl
        ld      bc, #4
        ldir
        ld      hl, #8
        add     hl, sp
        ld      a, (hl)         ; the argument's type
        pop     hl
        push    hl
        or      a
        jr      z, 1$
        ld      hl, #5          ; a string: its own value held meanwhile
        add     hl, sp
        ld      de, (_str_roots)
        ld      (hl), e
        inc     hl
        ld      (hl), d
        ld      hl, #2
        add     hl, sp
        ld      (_str_roots), hl
        pop     de
        push    de
        ld      hl, #_slen
        ld      bc, #3
        ldir
        jr      2$
1$:     call    _fp_store
2$:     call    _expr
        ld      hl, #8
        add     hl, sp
        ld      a, (hl)
        or      a
        call    nz, _str_drop
        pop     de
        ld      hl, #0
        add     hl, sp
        ld      bc, #4
        ldir                    ; a string's fourth byte is not used
        ld      hl, #5
        add     hl, sp
        ld      sp, hl
        pop     af
        pop     de
        pop     af
        ld      hl, #_vtype
        cp      (hl)
        jr      nz, tm
        ld      (_tp), de
        ret
uf:     ld      a, #E_UF
        jp      _bas_error
tm:     ld      a, #E_TM
        jp      _bas_error
