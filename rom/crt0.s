; TARN free system ROM: vectors, the published entry points at their
; addresses, start-up, the frame interrupt and the timing-critical loops.
; Everything else is C.

        .module crt0
        .globl  _rom_init, _bas_main, _con_cls, _con_putc, _out_char
        .globl  _key_wait, _key_get, _prn_putc, _bas_error
        .globl  _rom_ret, _io_in, _io_out, _usr_call
        .globl  _sound_tone, _rom_warm, _cpu_idle
        .globl  s__DATA, l__DATA

LATCH   = 0x6800
SHADOW  = 0x783B
TICKS   = 0x78B3
STRSTART = 0x78A0
CURSOR  = 0x7820
HOOK    = 0x787D
TEMPSTACK = 0x7AE9

        .area   _HEADER (ABS)

        .org    0x0000
        di
        jp      cold

        .org    0x0008
        jp      0x7800
        .org    0x0010
        jp      0x7803
        .org    0x0018
        jp      0x7806
        .org    0x0020
        jp      0x7809
        .org    0x0028
        jp      0x780C
        .org    0x0030
        jp      0x780F

        .org    0x0038
        jp      0x2EB8

; wait for a key, return it in A
        .org    0x0049
        jp      _key_wait

; character under the cursor
        .org    0x0050
        ld      hl, (CURSOR)
        ld      a, (hl)
        ret

        .org    0x0066
        retn

cold:
        xor     a
        ld      (LATCH), a
        ld      sp, #TEMPSTACK
        ld      hl, #s__DATA
        ld      bc, #l__DATA
1$:     ld      a, b
        or      c
        jr      z, 2$
        ld      (hl), #0
        inc     hl
        dec     bc
        jr      1$
2$:     im      1
        call    _rom_init
        ld      a, d
        or      e
        jr      z, 3$
        ld      sp, (STRSTART)
        ex      de, hl
        ei
        jp      (hl)
3$:     jp      0x06A0

_rom_ret:
        ret

; Sleeps until the next frame interrupt, when interrupts are on: the
; loops that wait for a key need not run flat out.
_cpu_idle:
        ld      a, i
        ret     po
        halt
        ret

_io_in:
        ld      c, a
        in      a, (c)
        ret

_io_out:
        ld      c, a
        out     (c), l
        ret

; clear the screen, cursor home
        .org    0x01C9
        jp      _con_cls

; the character in A to the screen, all registers kept
        .org    0x033A
        push    af
        push    bc
        push    de
        push    hl
        call    _con_putc
        pop     hl
        pop     de
        pop     bc
        pop     af
        ret

; printer: character in C (0: status only), carry set on BREAK
        .org    0x058D
        jp      prn_char

; printer status in A, bit 0 = busy
        .org    0x05C4
        in      a, (0x00)
        ret

; enable interrupts and enter BASIC
        .org    0x06A0
        ei
        jp      0x1A19

; BASIC entry
        .org    0x1A19
        jp      warm

        .org    0x1C90
        jp      cmp_hl_de

        .org    0x1C96
        jp      syntax_check

        .org    0x1D78
        jp      chrget

; print the NUL-terminated string at HL
        .org    0x28A7
        jp      print_str

; frame interrupt: user hook, then the tick count for the keyboard
        .org    0x2EB8
        push    af
        push    bc
        push    de
        push    hl
        push    ix
        push    iy
        call    HOOK
        ld      hl, (TICKS)
        inc     hl
        ld      (TICKS), hl
        pop     iy
        pop     ix
        pop     hl
        pop     de
        pop     bc
        pop     af
        ei
        reti

; scan the keyboard: key in A or 0
        .org    0x2EF4
        jp      _key_get

; beep
        .org    0x3450
        ld      hl, #100
        ld      bc, #400
        jp      tone

; sound: HL pitch (delay units), BC duration (half periods)
        .org    0x345C
        jp      tone

; CR/LF to the printer
        .org    0x3AE2
        jp      prn_crlf

; ------------------------------------------------------------------
        .area   _ROMASM

_rom_warm:
warm:
        ld      sp, (STRSTART)
        im      1
        ei
        call    _bas_main
        jr      warm

cmp_hl_de:
        ld      a, h
        cp      d
        ret     nz
        ld      a, l
        cp      e
        ret

syntax_check:
        ex      (sp), hl
        ld      a, (hl)
        inc     hl
        ex      (sp), hl
        cp      (hl)
        jr      nz, 1$
        inc     hl
        ret
1$:     ld      a, #1
        jp      _bas_error

chrget:
        inc     hl
        ld      a, (hl)
        cp      #0x20
        jr      z, chrget
        cp      #0x3A
        ret     nc
        or      a
        ret     z
        cp      #0x30
        ccf
        ret

print_str:
        ld      a, (hl)
        or      a
        ret     z
        push    hl
        call    _out_char
        pop     hl
        inc     hl
        jr      print_str

prn_char:
        ld      a, c
        or      a
        jr      z, 1$
        push    bc
        push    de
        push    hl
        call    _prn_putc
        pop     hl
        pop     de
        pop     bc
        rra
        ret
1$:     in      a, (0x00)
        or      a
        ret

prn_crlf:
        ld      c, #0x0D
        call    prn_char
        ret     c
        ld      c, #0x0A
        jp      prn_char

_usr_call:
        push    ix
        push    iy
        ld      iy, (0x79E6)    ; the DOS's work area, for its entry points
        call    1$
        pop     iy
        pop     ix
        ret
1$:     jp      (hl)

; HL delay units per half period, BC half periods; bits 0 and 5 of the
; latch move the speaker.
tone:
        ld      a, (SHADOW)
        and     #0xDE
        or      #0x01
        ld      e, a
1$:     ld      a, e
        xor     #0x21
        ld      e, a
        ld      (LATCH), a
        push    hl
2$:     dec     hl
        ld      a, h
        or      l
        jr      nz, 2$
        pop     hl
        dec     bc
        ld      a, b
        or      c
        jr      nz, 1$
        ld      a, (SHADOW)
        ld      (LATCH), a
        ret

_sound_tone:
        ld      c, e
        ld      b, d
        jr      tone

; ------------------------------------------------------------------
; INSTR's search: A = bytes left in the text at DE. Returns in A where
; the string value (_sptr, _slen) first starts in them, counted from 1,
; or 0. An empty string is found at once.
        .area   _STRFIND
        .globl  _str_find, _sptr, _slen

_str_find:
        ex      de, hl
        ld      e, a
        ld      d, #0
        ld      a, (_slen)
        ld      c, a
sf_next:
        ld      a, e
        cp      c
        jr      c, sf_none
        push    hl
        push    de
        ld      de, (_sptr)
        ld      b, c
        inc     b
        jr      sf_count
sf_cmp:
        ld      a, (de)
        cp      (hl)
        jr      nz, sf_diff
        inc     hl
        inc     de
sf_count:
        djnz    sf_cmp
sf_diff:
        ld      a, b
        pop     de
        pop     hl
        inc     hl
        inc     d
        dec     e
        or      a
        jr      nz, sf_next
        ld      a, d
        ret
sf_none:
        xor     a
        ret
