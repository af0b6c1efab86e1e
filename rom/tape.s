; CSAVE, CLOAD, CRUN and VERIFY through the cassette, in the machine's
; own tape format: a leader of 0x80 bytes, five 0xFE sync bytes, the type
; (0xF0 BASIC, 0xF1 machine code), the name and a 0x00, a short pause,
; then the start and end addresses, the bytes, a 16-bit sum of the
; addresses and the bytes, and a trailer of zero bytes. A bit is a short
; cycle followed by two more short ones (1) or one long one (0), the most
; significant bit first.

        .module tape
        .globl  _tape_save, _tape_load, _tape_type, _tape_start, _tape_end
        .globl  _tape_name
        .globl  _key_break

LATCH   = 0x6800
SHADOW  = 0x783B
CURSOR  = 0x7820
STRSTART = 0x78A0
PROGSTART = 0x78A4
PROGEND = 0x78F9
CASIN   = 0x68FF            ; no keyboard row selected: bit 6 is the tape
STACK_RESERVE = 640
E_TP    = 16                ; error numbers, as in basic.h
E_BREAK = 19

        .area   _D_tape
_tape_type:     .ds 1       ; of the recording loaded or compared, else 0
_tape_start:    .ds 2       ; its addresses as recorded
_tape_end:      .ds 2
tl_kind:        .ds 1       ; type of the recording being read
tl_sum:         .ds 2       ; the sum as recorded
tl_verify:      .ds 1
tl_sp:          .ds 2

        .area   _TAPE

; ---- writing ----
; TARN's recorder turns each change of the output into a wave shape
; picked by the time since the previous change (a short half cycle up to
; 699 T-states, a long one from 701 to 1699), so every half cycle is
; timed by the wait before the change that starts it. Waits are in units
; of 16 T-states, plus about 60 to 150 for the code around them.
SHORT   = 20
LONG    = 64

; Saves the BASIC program as a 0xF0 recording named tape_name.
_tape_save:
        di
        ld      bc, #0x8080         ; leader: 128 times 0x80
        call    tw_rep
        ld      bc, #0x05FE         ; sync
        call    tw_rep
        ld      c, #0xF0
        call    tw_byte
        ld      hl, #_tape_name
1$:     ld      c, (hl)             ; the name and its 0x00
        inc     hl
        call    tw_byte
        ld      a, c
        or      a
        jr      nz, 1$
        call    tw_cycle            ; A = 0: a pause of two silent halves
        exx
        ld      hl, #0              ; the sum, in HL'
        exx
        ld      hl, (PROGSTART)
        call    tw_word
        ld      hl, (PROGEND)
        call    tw_word
        ld      hl, (PROGSTART)
2$:     ld      de, (PROGEND)
        or      a
        sbc     hl, de
        add     hl, de
        jr      z, 3$
        ld      c, (hl)
        call    tw_sum
        inc     hl
        jr      2$
3$:     exx
        push    hl
        exx
        pop     hl
        call    tw_word
        ld      bc, #0x1400         ; trailer: 20 zero bytes
        call    tw_rep
        ei
        ret

; B times the byte C
tw_rep:
        push    bc
        call    tw_byte
        pop     bc
        djnz    tw_rep
        ret

; HL, low byte first, added to the sum
tw_word:
        ld      c, l
        call    tw_sum
        ld      c, h
tw_sum:
        ld      a, c
        exx
        add     a, l
        ld      l, a
        jr      nc, 1$
        inc     h
1$:     exx
; the byte C; keeps C and HL
tw_byte:
        ld      b, #8
1$:     call    tw_short            ; every bit starts with a short cycle
        rlc     c
        jr      nc, 2$
        call    tw_short            ; 1: two more short ones
        call    tw_short
        jr      3$
2$:     ld      a, #LONG            ; 0: one long one
        call    tw_cycle
3$:     djnz    1$
        ret

tw_short:
        ld      a, #SHORT
; one cycle, high then low, each half after A units (0: 256)
tw_cycle:
        ld      e, a
        ld      d, #0x06
        call    tw_half
        ld      d, #0
tw_half:
        ld      a, e
1$:     dec     a
        jr      nz, 1$
        ld      a, (SHADOW)
        and     #0xF9
        or      d
        ld      (LATCH), a
        ret

; ---- reading ----
; Cycles are timed from the start of one high pulse (input bit 6 going
; low) to the start of the next, in units of 43 T-states, and told apart
; by a threshold halfway between a short cycle (about 40-46 units) and a
; long one (about 84-92), so a tape some per cent off speed still reads.
THRESHOLD = 62

; A = 1 to compare (VERIFY) instead of loading the recording named
; tape_name (empty: the next one). Returns A = 0 when done, E_BREAK, or
; E_TP for a bad sum, a difference or a recording that does not fit. A
; BASIC program goes to the program's start, machine code to its own
; addresses.
_tape_load:
        ld      (tl_verify), a
        ld      (tl_sp), sp
        xor     a
        ld      (_tape_type), a
        di
tl_search:
        ld      c, a                ; the first 0xFE, bit by bit
1$:     call    tr_bit
        rl      c
        ld      a, c
        cp      #0xFE
        jr      nz, 1$
2$:     call    tr_byte             ; the other sync bytes, then the type
        cp      #0xFE
        jr      z, 2$
        ld      (tl_kind), a
        and     #0xFE
        cp      #0xF0
        jr      nz, tl_search
        ld      de, (CURSOR)        ; "FOUND " at once: the name follows
        ld      hl, #tl_found
        ld      bc, #6
        ldir
        ld      (CURSOR), de
        ld      hl, #_tape_name     ; the name, shown and compared as it comes
        ld      d, b
5$:     call    tr_byte
        cp      (hl)
        jr      z, 6$
        ld      d, h                ; differs
6$:     ld      a, (hl)
        or      a
        jr      z, 7$
        inc     hl
7$:     ld      a, c
        or      a
        jr      z, 8$
        call    tl_show
        jr      5$
8$:     ld      hl, #_tape_name     ; B' = 0 load, 1 compare, 2 pass over
        ld      a, (hl)
        or      a
        jr      z, 9$
        ld      a, d
        or      a
        ld      a, #2
        jr      nz, 10$
9$:     ld      a, (tl_kind)
        ld      (_tape_type), a
        ld      a, (tl_verify)
10$:    exx
        ld      b, a
        ld      c, #0               ; C': a difference
        ld      h, c                ; HL': the sum
        ld      l, c
        exx
        ld      hl, #_tape_start    ; the addresses, always kept
        ld      de, #_tape_start + 4
        call    tl_block_load
        ld      hl, (_tape_end)
        ld      de, (_tape_start)
        or      a
        sbc     hl, de              ; the length
        jr      c, tl_bad
        ld      a, (tl_kind)
        rra
        jr      c, 11$              ; machine code: at its own addresses
        ld      de, (PROGSTART)     ; BASIC: at the program's start
        add     hl, de
        jr      c, tl_bad
        push    de
        ex      de, hl
        ld      hl, (STRSTART)
        ld      bc, #-STACK_RESERVE
        add     hl, bc
        or      a
        sbc     hl, de              ; carry: it would reach the stack
        pop     hl
        jr      c, tl_bad
        .db     0x01                ; ld bc, nn: skips the next two bytes
11$:    add     hl, de
        ex      de, hl              ; HL start, DE end
        call    tl_block
        exx
        push    hl                  ; the sum of what came
        exx
        ld      hl, #tl_sum
        ld      de, #tl_sum + 2
        call    tl_block_load
        pop     de
        ld      hl, (tl_sum)
        or      a
        sbc     hl, de
        call    tl_mode
        jr      z, tl_next
        exx
        ld      a, c                ; a difference found by VERIFY
        exx
        or      h
        or      l
        jr      z, tl_done
tl_fail:
        ld      a, #E_TP
tl_done:
        ld      sp, (tl_sp)
        ei
        ret
tl_bad:
        call    tl_mode
        jr      nz, tl_fail
tl_next:
        ld      a, #0x0D            ; passed over: on to the next one
        call    0x033A
        xor     a
        jp      tl_search

; Z when the recording is passed over
tl_mode:
        exx
        ld      a, b
        exx
        cp      #2
        ret

; the bytes from HL to DE (DE not included) into memory
tl_block_load:
        exx
        ld      a, b
        ld      b, #0
        exx
        push    af
        call    tl_block
        pop     af
        exx
        ld      b, a
        exx
        ret

; the bytes from HL to DE (DE not included) added to the sum and, by B',
; stored, compared or passed over
tl_block:
        or      a
        sbc     hl, de
        add     hl, de
        ret     z
        call    tr_byte
        exx
        add     a, l
        ld      l, a
        jr      nc, 1$
        inc     h
1$:     ld      a, b
        exx
        or      a
        jr      nz, 2$
        ld      (hl), c
2$:     dec     a
        jr      nz, 3$
        ld      a, c
        cp      (hl)
        jr      z, 3$
        exx
        ld      c, b
        exx
3$:     inc     hl
        jr      tl_block

; A character of the name at the cursor, staying in the row
tl_show:
        push    hl
        ld      hl, (CURSOR)
        cp      #0x40
        jr      c, 1$
        and     #0x1F
1$:     ld      (hl), a
        ld      a, l
        or      #0xE0
        inc     a
        jr      z, 2$
        inc     hl
        ld      (CURSOR), hl
2$:     pop     hl
        ret

tl_found:                           ; "FOUND " in screen codes
        .db     0x06, 0x0F, 0x15, 0x0E, 0x04, 0x20

; One byte into A and C, most significant bit first; keeps DE and HL.
tr_byte:
        ld      c, #1
1$:     call    tr_bit
        rl      c
        jr      nc, 1$
        ld      a, c
        ret

; One bit into carry. Long cycles before its first short one (the pause,
; silence) are passed over; BREAK is looked at before every bit.
tr_bit:
        push    hl
        push    de
        push    bc
        call    _key_break
        pop     bc
        pop     de
        pop     hl
        or      a
        ld      a, #E_BREAK
        jr      nz, tl_done
        call    tr_cycle
        jr      nc, tr_bit
        call    tr_cycle
        ret     nc
; the next cycle: carry set when it is short
tr_cycle:
        ld      b, #0
1$:     inc     b
        jr      z, 3$
        ld      a, (CASIN)
        and     #0x40
        jr      z, 1$
2$:     inc     b
        jr      z, 3$
        ld      a, (CASIN)
        and     #0x40
        jr      nz, 2$
        .db     0x3E                ; ld a, n: skips the dec
3$:     dec     b                   ; 255 units without a pulse: long
        ld      a, b
        cp      #THRESHOLD
        ret
