; The tokenizer of typed lines (the C twin in bas_token.c is what the
; native build runs; a test holds the two to the same bytes).
        .module token
        .globl  _tok_crunch, _keywords

T_DATA  = 0x88
T_REM   = 0x93
T_PRINT = 0xB2
T_APOS  = 0xFB
T_OPEN  = 0xA2                  ; these four stay letters, for the DOS
T_CLOSE = 0xA6                  ; (T_CLOSE + 1 is LOAD)
T_SAVE  = 0xAD

        .area   _D_token
tc_mode:
        .ds     1               ; 0 normal, 1 in DATA, 2 in REM

        .area   _TOKEN

; HL = the NUL-terminated text, tokenized in place; A = its new length.
; Strings, REM and DATA stay as typed; OPEN, CLOSE, LOAD, SAVE stay letters.
_tok_crunch:
        push    hl
        ld      d, h
        ld      e, l
        xor     a
        ld      (tc_mode), a
tc_loop:
        ld      a, (hl)
        or      a
        jr      z, tc_end
        call    tc_upper
        cp      #0x22
        jr      z, tc_quote
        ld      c, a
        ld      a, (tc_mode)
        cp      #2
        jr      z, tc_copy
        dec     a
        ld      a, c
        jr      nz, 1$
        cp      #0x3A           ; ':' ends DATA
        jr      nz, tc_copy
1$:     cp      #0x20
        jr      z, tc_copy
        sub     #0x30
        cp      #10
        jr      c, tc_copy
        xor     a
        ld      (tc_mode), a
        ld      a, c
        cp      #0x3F           ; '?' is PRINT
        jr      nz, tc_word
        ld      a, #T_PRINT
tc_put:
        ld      (de), a
        inc     de
        inc     hl
        jr      tc_loop
tc_quote:
        ld      a, (hl)
        ld      (de), a
        inc     de
        inc     hl
        ld      a, (hl)
        or      a
        jr      z, tc_loop
        cp      #0x22
        jr      nz, tc_quote
tc_copy:
        ld      a, (hl)
        jr      tc_put
tc_end:
        ld      (de), a
        pop     hl
        ex      de, hl
        sbc     hl, de          ; carry is clear after OR A
        ld      a, l
        ret

; the keyword at HL, if one starts there, else the character upper-cased
tc_word:
        push    de
        ld      de, #_keywords
        ld      b, #0x80
tc_next:
        push    hl
tc_char:
        ld      a, (de)
        and     #0x7F
        cp      #0x28           ; TAB (5) as TAB(5)
        jr      nz, 2$
1$:     ld      a, (hl)
        cp      #0x20
        jr      nz, 3$
        inc     hl
        jr      1$
3$:     ld      a, #0x28
2$:     ld      c, a
        ld      a, (hl)
        call    tc_upper
        cp      c
        jr      nz, tc_miss
        inc     hl
        ld      a, (de)
        inc     de
        rla
        jr      nc, tc_char
        ld      a, b
        cp      #T_OPEN
        jr      z, tc_skip
        cp      #T_SAVE
        jr      z, tc_skip
        sub     #T_CLOSE        ; CLOSE or LOAD
        cp      #2
        jr      c, tc_skip
        pop     af
        pop     de
        ld      a, b
        ld      (de), a
        inc     de
        ld      c, #2
        cp      #T_REM
        jr      z, 4$
        cp      #T_APOS
        jr      z, 4$
        dec     c
        cp      #T_DATA
        jp      nz, tc_loop
4$:     ld      a, c
        ld      (tc_mode), a
        jp      tc_loop
tc_miss:
        ld      a, (de)
        inc     de
        rla
        jr      nc, tc_miss
tc_skip:
        pop     hl
        inc     b
        ld      a, b
        cp      #T_APOS + 1
        jr      nz, tc_next
        pop     de
        ld      a, (hl)
        call    tc_upper
        jr      tc_put

tc_upper:
        cp      #0x61
        ret     c
        cp      #0x7B
        ret     nc
        sub     #0x20
        ret

; HL = a stored line (at its link): its number, a blank and its text with
; the keywords spelled out, as typed. Strings, REM and DATA as they are.
        .globl  _tok_list_line, _tok_keyword, _out_char, _out_num

_tok_list_line:
        inc     hl
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        inc     hl
        push    hl
        ex      de, hl
        call    _out_num
        ld      a, #0x20
        call    _out_char
        pop     hl
        ld      bc, #0          ; B bit 0: in quotes; C 1: in DATA, 2: in REM
tl_next:
        ld      a, (hl)
        inc     hl
        or      a
        ret     z
        push    hl
        ld      e, a
        cp      #0x22
        jr      nz, 1$
        inc     b
1$:     bit     0, b
        jr      nz, tl_char
        cp      #0x3A           ; ':' ends DATA
        jr      nz, 2$
        dec     c
        jr      z, 2$
        inc     c
2$:     ld      a, c
        or      a
        jr      nz, tl_char
        bit     7, e
        jr      z, tl_char
        ld      a, e
        ld      c, #2
        cp      #T_REM
        jr      z, 3$
        cp      #T_APOS
        jr      z, 3$
        dec     c
        cp      #T_DATA
        jr      z, 3$
        dec     c
3$:     push    bc
        call    _tok_keyword
4$:     ld      a, (de)
        push    de
        and     #0x7F
        call    _out_char
        pop     de
        ld      a, (de)
        inc     de
        rla
        jr      nc, 4$
        jr      tl_done
tl_char:
        push    bc
        ld      a, e
        call    _out_char
tl_done:
        pop     bc
        pop     hl
        jr      tl_next
