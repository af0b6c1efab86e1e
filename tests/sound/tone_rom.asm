; A system ROM that only plays a tone: the speaker's latch bits written as
; 0x01 (high) and 0x20 (low) in turn, with a delay between, interrupts off.
;
; Half wave: LD B (7) + DJNZ (13 * 39 - 5) + JP (10) + LD A (7) + LD (nn),A
; (13) = 539 cycles, so the period is 1078 cycles: 3320.5 Hz at the
; VZ200's 3.5795 MHz.

LATCH:      equ 0x6800
DELAY:      equ 39

            org 0
            di
tone_high:  ld a, 0x01
            ld (LATCH), a
            ld b, DELAY
wait_high:  djnz wait_high
            jp tone_low
tone_low:   ld a, 0x20
            ld (LATCH), a
            ld b, DELAY
wait_low:   djnz wait_low
            jp tone_high

; A whole 16 KB image, as the machine's ROM is.
            ds 0x4000 - $, 0xFF
