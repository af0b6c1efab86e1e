; TARN free system ROM: vectors, the published entry points at their
; addresses, start-up, the frame interrupt and the timing-critical loops.
; Everything else is C.

        .module crt0
        .globl  _rom_init, _bas_main, _con_cls, _con_putc, _out_char
        .globl  _key_wait, _key_get, _prn_putc, _bas_error
        .globl  _rom_ret, _io_in, _io_out, _usr_call
        .globl  _sound_tone, _rom_warm, _cpu_idle
        .globl  _prog_relink, _prog_new, _bas_reset_state, _bas_command
        .globl  _bas_loop, _clear_stack
        .globl  _edit_line, _out_num, _wait_frames

LATCH   = 0x6800
SHADOW  = 0x783B
TICKS   = 0x78B3
STRSTART = 0x78A0
CURSOR  = 0x7820
HOOK    = 0x787D
FLAGS   = 0x7839
PROGEND = 0x78F9
USRVAL  = 0x7921
INPUT   = 0x79E9
TEMPSTACK = 0x7AE9
; the RAM the variables of the C and the assembly share (rom_pack), with
; the input line, cleared at the cold start
VARS    = 0x7923
VARS_END = 0x7A40

        .area   _HEADER (ABS)

        .org    0x0000
        di
        jp      cold

        .org    0x0008
        jp      0x7800
_io_in:
        ld      c, a
        in      a, (c)
        ret
        .org    0x0010
        jp      0x7803
_io_out:
        ld      c, a
        out     (c), l
        ret
        .org    0x0018
        jp      0x7806
; Sleeps until the next frame interrupt, when interrupts are on: the
; loops that wait for a key need not run flat out.
_cpu_idle:
        ld      a, i
        ret     po
        halt
        ret
        .org    0x0020
        jp      0x7809
_rom_ret:
        ret
        .org    0x0028
        jp      0x780C
; scan the keyboard once: key in A or 0; BC, DE and HL kept
        .org    0x002B
        jp      key_once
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

; delay: 26 T-states per count in BC; BC = 0, A = 0, Z, no carry
        .org    0x0060
delay:  dec     bc
        ld      a, b
        or      c
        jr      nz, delay
        ret

        .org    0x0066
        retn

cold:
        xor     a
        ld      (LATCH), a
        ld      sp, #TEMPSTACK
        ld      hl, #VARS
        ld      de, #VARS + 1
        ld      bc, #VARS_END - VARS - 1
        ld      (hl), a
        ldir
        im      1
        call    _rom_init
        ld      a, d
        or      e
        jr      z, 3$
        ld      sp, (STRSTART)
        ex      de, hl
        ei
        jp      (hl)
3$:     jp      0x06A0

; clear the screen, cursor home
        .org    0x01C9
        jp      _con_cls

; The sound tables that compiled BASIC reads: for pitch p the half period
; (in the tone loop's 26 T-state units) at 0x02CF + 2(p - 1) and the
; cycles an eighth of a second at 0x0361 + (p - 1); for duration d the
; multiplier less one at 0x0321 + (d - 1). SOUND plays from them too.
        .org    0x02CF
sound_units:
        .dw     526, 497, 469, 443, 418, 394, 372, 351, 332, 313, 296
        .dw     279, 263, 248, 234, 221, 209, 197, 186, 176, 166, 157
        .dw     148, 140, 132, 124, 117, 111, 105, 99, 93
        .org    0x0321
        .db     0, 1, 2, 3, 4, 5, 6, 7, 8

; the character in A to the current device, all registers kept
        .org    0x032A
        push    af
        push    bc
        push    de
        push    hl
        call    _out_char
        jr      pop_all

; the character in A to the screen, all registers kept
        .org    0x033A
        push    af
        push    bc
        push    de
        push    hl
        call    _con_putc
pop_all:
        pop     hl
        pop     de
        pop     bc
        pop     af
        ret

        .org    0x0361
        .db     16, 17, 18, 19, 21, 22, 23, 25, 26, 27, 29
        .db     31, 33, 35, 37, 39, 41, 44, 46, 49, 52, 55
        .db     58, 61, 65, 69, 74, 78, 82, 87, 93

; read a line as 0x1BBD does (a maze game calls it here before 0x1E5A)
        .org    0x053A
        jp      line_in

; printer: character in C (0: status only), carry set on BREAK
        .org    0x058D
prn_char:
        ld      a, c
        or      a
        jr      z, prn_status
        push    bc
        push    de
        push    hl
        call    _prn_putc
        rra
pop3:   pop     hl
        pop     de
        pop     bc
        ret
prn_status:
        in      a, (0x00)
        or      a
        ret

; printer status in A, bit 0 = busy
        .org    0x05C4
        in      a, (0x00)
        ret

; enable interrupts and enter BASIC
        .org    0x06A0
        ei
        jp      0x1A19

; print HL as a number (its C twin is in bas_io.c)
        .org    0x0FAF
_out_num:
        ld      de, #num_buf
        push    de
        call    num_digits
        xor     a
        ld      (de), a
        pop     hl
        ld      b, #4
1$:     ld      a, (hl)
        cp      #0x30
        jr      nz, 2$
        inc     hl
        djnz    1$
2$:     jp      print_str

; the value at 0x7921 as five digits at HL; HL after them
        .org    0x132F
digits5:
        push    hl
        ld      hl, (USRVAL)
        pop     de
        call    num_digits
        ex      de, hl
        ret

; end the program: back to BASIC's prompt
        .org    0x19AE
        jp      warm

; BASIC entry
        .org    0x1A19
        jp      warm

; relink the program; HL = the high byte of its final 0 link
        .org    0x1AF8
relink:
        call    _prog_relink
        ld      hl, (PROGEND)
        dec     hl
        ret

; NEW
        .org    0x1B4D
        call    _prog_new
        jp      _bas_reset_state

; ready to run: variables and BASIC's stacks cleared, return address kept
        .org    0x1B5D
        jp      _bas_reset_state

; read a line: HL = the byte before it, carry set on BREAK
        .org    0x1BBD
line_in:
        call    _edit_line
        ld      hl, #INPUT - 1
        rrca
        ret

        .org    0x1C90
cmp_hl_de:
        ld      a, h
        cp      d
        ret     nz
        ld      a, l
        cp      e
        ret

        .org    0x1C96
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

; run the program from its first line (loaders return here): RUN
; typed into the input line
        .org    0x1D1E
run_loaded:
        ld      hl, #0x5552             ; "RU"
        ld      (INPUT), hl
        ld      hl, #0x004E             ; "N"
        ld      (INPUT + 2), hl
        ld      hl, #INPUT
        jp      exec_hl

        .org    0x1D78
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

; the decimal digits at HL (blanks before and between them passed over,
; as in line numbers) as a number in DE, modulo 65536; HL at the first
; character after them, A that character, carry clear
        .org    0x1E5A
digits_de:
        ld      de, #0
        dec     hl
1$:     call    chrget
        ret     nc
        push    hl
        ld      h, d
        ld      l, e
        add     hl, hl
        add     hl, hl
        add     hl, de
        add     hl, hl
        sub     #0x30
        ld      e, a
        ld      d, #0
        add     hl, de
        ex      de, hl
        pop     hl
        jr      1$

; print the NUL-terminated string at HL
        .org    0x28A7
print_str:
        ld      a, (hl)
        or      a
        ret     z
        push    hl
        call    _out_char
        pop     hl
        inc     hl
        jr      print_str

        .org    0x2B75
        jp      print_str

; Frame interrupt: exactly AF, BC, DE, HL pushed and then the user hook
; called, as programs for the machine count on (a hook may leave through
; 0x2ED5 or pop the four itself); then the tick count for the keyboard
; and bit 0 of 0x7839, which programs wait on.
        .org    0x2EB8
        push    af
        push    bc
        push    de
        push    hl
        call    HOOK
        ld      hl, (TICKS)
        inc     hl
        ld      (TICKS), hl
        ld      hl, #FLAGS
        set     0, (hl)
        jr      int_exit
        .org    0x2ED5
int_exit:
        pop     hl
        pop     de
        pop     bc
        pop     af
        ei
        reti

; scan the keyboard: key in A or 0
        .org    0x2EF4
key_once:
        push    bc
        push    de
        push    hl
        call    _key_get
        jp      pop3

; beep
        .org    0x3450
        ld      hl, #100
        ld      bc, #400
        jp      tone

; sound: HL pitch (delay units), BC duration (half periods)
        .org    0x345C
        jp      tone

; one cycle of a tone: HL delay units each half, D the latch copy; BC
; and HL kept
        .org    0x3469
tone_cycle:
        ld      a, d
        xor     #0x21
        ld      (LATCH), a
        call    1$
        ld      a, d
        ld      (LATCH), a
1$:     push    hl
2$:     dec     hl
        ld      a, h
        or      l
        jr      nz, 2$
        pop     hl
        ret

; run the statement at HL and what follows it as the loop runs a typed
; line (programs point HL at a statement of their own, push it and jump)
        .org    0x36E9
exec_hl:
        ld      sp, (STRSTART)
        ei
        call    _bas_command
        jp      warm

; the hook at 0x79AC comes here (programs make it JP 0x36F5): back to the
; caller, so the DOS's initialise called through USR returns to the
; statement that called it, and the hook at the prompt does nothing
        .org    0x36F5
        ret

; CR/LF to the printer
        .org    0x3AE2
prn_crlf:
        ld      c, #0x0D
        call    prn_char
        ret     c
        ld      c, #0x0A
        jp      prn_char

; ------------------------------------------------------------------
        .area   _ROMASM

_rom_warm:
warm:
        ld      sp, (STRSTART)
        im      1
        ei
        call    _bas_main
        jr      warm

; CLEAR n moved the string space's start: the stack starts there again,
; and the program goes on at the statement after the CLEAR
_clear_stack:
        ld      sp, (STRSTART)
        ld      hl, #0
        call    _bas_command
        call    _bas_loop
        jr      warm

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
; latch move the speaker. (Small areas of their own pack better.)
        .area   _TONE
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

; A frames (up to 255), counted by the frame interrupt
_wait_frames:
        ld      hl, #TICKS
        add     a, (hl)
1$:     cp      (hl)
        jr      nz, 1$
        ret

        .area   _DIGITS
; HL as five digits at DE, DE after them
num_digits:
        ld      bc, #-10000
        call    1$
        ld      bc, #-1000
        call    1$
        ld      bc, #-100
        call    1$
        ld      c, #-10
        call    1$
        ld      c, #-1
1$:     ld      a, #0x2F
2$:     inc     a
        add     hl, bc
        jr      c, 2$
        sbc     hl, bc
        ld      (de), a
        inc     de
        ret

        .area   _D_crt0
num_buf:
        .ds     6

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
