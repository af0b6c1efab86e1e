; Variables: a simple variable's or an array's value, and the room for a
; new one (the C twins in bas_vars.c are what the native build runs; tests
; hold the two to the same results).
; A simple variable: its name (2 bytes: the first letter, bit 7 set for a
; DEF FN function; the second character or 0, bit 7 set for a string),
; then its 4-byte value.
; An array: its name (2 bytes), its size in bytes with all of this, the
; number of dimensions, each dimension's size (2 bytes), then the 4-byte
; elements, the first subscript the most significant.
        .module vars
        .globl  _var_ref, _mem_room, _array_ref, _dim_mode, _var_fn, _var_zero, _vtype
        .globl  _tp, _word_expr, _skip_sp, _expect, _bas_error

STR_START = 0x78A0
PROG_END  = 0x78F9
ARR_START = 0x78FB
ARR_END   = 0x78FD
DEFTYPE   = 0x7901
STACK_RESERVE = 640
E_SN      = 1
E_OM      = 6
E_BS      = 8
E_DD      = 9

; The linker wants the area the C's variables would go to by default,
; and the library's multiplication that brought one is no longer linked:
; an empty one.
        .area   _DATA

; The locals of array_ref after the subscripts (which may hold other
; arrays), on the stack below them, at IY:
AR_P    = 0                     ; the array
AR_Q    = 2                     ; its next dimension's size
AR_X    = 4                     ; the next subscript
AR_X0   = 6                     ; the first subscript; the others below it
AR_I    = 8                     ; subscripts left
AR_ND   = 9                     ; the number of subscripts
AR_DM   = 10                    ; dim_mode: DIM's sizes
AR_SIZE = 11

        .area   _VARREF

; A = 1 to make a simple variable that is not there yet; the variable at
; tp: DE = its 4-byte value, vtype its type. Without it one not there yet
; reads as 0 or "" (var_zero), so reading never moves the variables. With
; var_fn set the name is a DEF FN function's.
_var_ref:
        push    af
        call    _skip_sp
        ld      e, a            ; the first letter
        sub     #'A
        cp      #26
        jr      nc, 9$
        ld      d, #0           ; the second character
        inc     hl
        ld      a, (hl)
        call    alnum
        jr      nc, 2$
        ld      d, a
1$:     inc     hl              ; the name's other characters do not count
        ld      a, (hl)
        call    alnum
        jr      c, 1$
2$:     ld      (_tp), hl
        xor     a
        ld      (_vtype), a
        call    _skip_sp
        inc     hl
        cp      #'%
        jr      z, 4$
        cp      #'$
        jr      z, 3$
        dec     hl
        push    hl              ; without either: as DEFSTR made the letter
        ld      hl, #DEFTYPE-'A
        ld      c, e
        ld      b, #0
        add     hl, bc
        ld      a, (hl)
        pop     hl
        or      a
        jr      z, 5$
3$:     set     7, d
        ld      a, #1
        ld      (_vtype), a
4$:     ld      (_tp), hl
5$:     ld      a, (_var_fn)
        or      a
        jr      z, 6$
        set     7, e
        xor     a
        ld      (_var_fn), a
        jr      7$
6$:     call    _skip_sp
        cp      #'(
        jr      nz, 7$
        ld      a, (_vtype)
        push    af
        ex      de, hl
        call    _array_ref
        pop     af
        ld      (_vtype), a
        pop     af
        ret
7$:     ld      hl, (PROG_END)
8$:     ld      bc, (ARR_START)
        or      a
        sbc     hl, bc
        add     hl, bc
        jr      nc, 10$
        ld      a, (hl)
        inc     hl
        cp      e
        jr      nz, 81$
        ld      a, (hl)
        cp      d
        jr      z, 11$
81$:    ld      bc, #5
        add     hl, bc
        jr      8$
9$:     ld      a, #E_SN
        jp      _bas_error
10$:    pop     af
        or      a
        jr      nz, 12$
        ld      de, #_var_zero
        ret
11$:    inc     hl
        ex      de, hl
        pop     af
        ret
12$:    push    de              ; a new one, where the arrays begin
        ld      hl, #6
        call    _mem_room
        ld      hl, (ARR_END)
        push    hl
        ld      de, #6
        add     hl, de
        ld      (ARR_END), hl
        ex      de, hl
        pop     hl
        ld      bc, (ARR_START)
        push    hl
        or      a
        sbc     hl, bc
        ld      b, h
        ld      c, l
        pop     hl
        dec     hl
        dec     de
        ld      a, b
        or      c
        jr      z, 13$
        lddr
13$:    ld      hl, (ARR_START)
        push    hl
        ld      de, #6
        add     hl, de
        ld      (ARR_START), hl
        pop     hl
        pop     de
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        push    hl
        xor     a
        ld      b, #4
14$:    ld      (hl), a
        inc     hl
        djnz    14$
        pop     de
        ret

; Carry when A is a letter or a digit.
alnum:  cp      #'0
        ccf
        ret     nc
        cp      #'9+1
        ret     c
        cp      #'A
        ccf
        ret     nc
        cp      #'Z+1
        ret

; HL = bytes: ?OM ERROR unless 64 more than them are free between the
; arrays and the processor stack's room below the strings.
_mem_room:
        ld      de, #64
        add     hl, de
        ex      de, hl
        ld      hl, (STR_START)
        ld      bc, #-STACK_RESERVE
        add     hl, bc
        ld      bc, (ARR_END)
        or      a
        sbc     hl, bc
        or      a
        sbc     hl, de
        ret     nc
        jp      om

        .area   _ARRAYS

; HL = the array's name (subscripts at tp); DE = the element, made with
; 11 per dimension when first used, or with the sizes given under DIM.
_array_ref:
        push    hl              ; the name, above the subscripts
        ld      a, (_dim_mode)
        ld      c, a
        xor     a
        ld      (_dim_mode), a
        ld      b, a            ; the subscripts so far
1$:     ld      hl, (_tp)       ; past the "(" or the ","
        inc     hl
        ld      (_tp), hl
        ld      a, b
        cp      #4
        jp      z, bs
        push    bc
        call    _word_expr
        pop     bc
        inc     b
        push    de
        call    _skip_sp
        cp      #',
        jr      z, 1$
        push    bc
        ld      a, #')
        call    _expect
        pop     bc
        ld      a, b
        dec     a
        add     a, a
        ld      l, a
        ld      h, #0
        add     hl, sp          ; the first subscript
        ld      iy, #-AR_SIZE
        add     iy, sp
        ld      sp, iy
        ld      AR_X0(iy), l
        ld      AR_X0+1(iy), h
        ld      AR_ND(iy), b
        ld      AR_DM(iy), c
        inc     hl
        inc     hl
        ld      c, (hl)         ; the name
        inc     hl
        ld      b, (hl)
        ld      hl, (ARR_START)
2$:     ld      de, (ARR_END)
        or      a
        sbc     hl, de
        add     hl, de
        jr      z, new
        jr      nc, 4$          ; beyond the end (not with sound arrays)
        ld      a, (hl)
        inc     hl
        cp      c
        jr      nz, 3$
        ld      a, (hl)
        cp      b
        jr      z, 31$
3$:     inc     hl              ; the next array
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        dec     hl
        dec     hl
        dec     hl
        add     hl, de
        jr      2$
31$:    dec     hl
4$:     ld      a, AR_DM(iy)
        or      a
        jp      z, check
        ld      a, #E_DD
        jp      _bas_error

; A new array at HL, the end of the arrays: the sizes go in first (the
; memory after the arrays always has room for them), at most 16000
; elements, so that their size fits in 16 bits.
new:    ld      AR_P(iy), l
        ld      AR_P+1(iy), h
        ld      de, #5
        add     hl, de
        ld      AR_Q(iy), l
        ld      AR_Q+1(iy), h
        call    first
        ld      de, #1          ; the elements so far
5$:     ld      bc, #11
        ld      a, AR_DM(iy)
        or      a
        jr      z, 6$
        call    subscript
        ld      b, h
        ld      c, l
        inc     bc
        ld      a, b
        or      c
        jp      z, om
6$:     call    mul16
        jp      c, om
        ex      de, hl
        ld      hl, #16000
        sbc     hl, de          ; carry clear
        jp      c, om
        ld      l, AR_Q(iy)
        ld      h, AR_Q+1(iy)
        ld      (hl), c
        inc     hl
        ld      (hl), b
        inc     hl
        ld      AR_Q(iy), l
        ld      AR_Q+1(iy), h
        dec     AR_I(iy)
        jr      nz, 5$
        ex      de, hl
        add     hl, hl
        add     hl, hl
        push    hl              ; the elements' bytes
        ld      e, AR_Q(iy)
        ld      d, AR_Q+1(iy)
        add     hl, de
        ld      e, AR_P(iy)
        ld      d, AR_P+1(iy)
        or      a
        sbc     hl, de          ; the array's size
        push    hl
        call    _mem_room
        pop     de
        pop     bc
        ld      l, AR_Q(iy)
        ld      h, AR_Q+1(iy)
        ld      (hl), #0
        push    de
        ld      d, h
        ld      e, l
        inc     de
        dec     bc
        ldir
        pop     bc
        ld      l, AR_X0(iy)
        ld      h, AR_X0+1(iy)
        inc     hl
        inc     hl
        ld      e, AR_P(iy)
        ld      d, AR_P+1(iy)
        ldi                     ; the name
        ldi
        inc     bc
        inc     bc
        ex      de, hl
        ld      (hl), c         ; the size
        inc     hl
        ld      (hl), b
        inc     hl
        ld      a, AR_ND(iy)
        ld      (hl), a
        ld      hl, (ARR_END)
        add     hl, bc
        ld      (ARR_END), hl
        ld      l, AR_P(iy)
        ld      h, AR_P+1(iy)
; The element of the array at HL.
check:  ld      de, #4
        add     hl, de
        ld      a, AR_ND(iy)
        cp      (hl)
        jr      nz, bs
        inc     hl
        ld      AR_Q(iy), l
        ld      AR_Q+1(iy), h
        call    first
        ld      de, #0          ; the elements before it
7$:     ld      l, AR_Q(iy)
        ld      h, AR_Q+1(iy)
        ld      c, (hl)
        inc     hl
        ld      b, (hl)
        inc     hl
        ld      AR_Q(iy), l
        ld      AR_Q+1(iy), h
        call    subscript
        or      a
        sbc     hl, bc
        add     hl, bc
        jr      nc, bs
        push    hl
        call    mul16
        pop     de
        add     hl, de
        ex      de, hl
        dec     AR_I(iy)
        jr      nz, 7$
        ex      de, hl
        add     hl, hl
        add     hl, hl
        ld      e, AR_Q(iy)
        ld      d, AR_Q+1(iy)
        add     hl, de
        ex      de, hl
        ld      l, AR_X0(iy)    ; the locals, the subscripts and the name off the stack
        ld      h, AR_X0+1(iy)
        ld      bc, #4
        add     hl, bc
        ld      sp, hl
        ret
bs:     ld      a, #E_BS
        jp      _bas_error
om:     ld      a, #E_OM
        jp      _bas_error

; The first subscript next, AR_ND of them.
first:  ld      a, AR_X0(iy)
        ld      AR_X(iy), a
        ld      a, AR_X0+1(iy)
        ld      AR_X+1(iy), a
        ld      a, AR_ND(iy)
        ld      AR_I(iy), a
        ret

; HL = the next subscript; BC and DE kept.
subscript:
        ld      l, AR_X(iy)
        ld      h, AR_X+1(iy)
        ld      a, (hl)
        inc     hl
        push    af
        ld      a, (hl)
        dec     hl
        dec     hl
        dec     hl
        ld      AR_X(iy), l
        ld      AR_X+1(iy), h
        ld      h, a
        pop     af
        ld      l, a
        ret

; HL = BC x DE, carry when it does not fit in 16 bits; BC kept.
mul16:  ld      hl, #0
        ld      a, #16
1$:     add     hl, hl
        ret     c
        ex      de, hl
        add     hl, hl
        ex      de, hl
        jr      nc, 2$
        add     hl, bc
        ret     c
2$:     dec     a
        jr      nz, 1$
        ret
