; A tiny system ROM for the end-to-end tests.
;
; Screen (32 x 16 text at 0x7000):
;   row 0       "TARN TEST ROM"
;   rows 2-9    "R0 3F" ... "R7 3F": keyboard row n (address bit n low) as
;               two hex digits, bits 0-5 only (0 = key held)
; The rows are refreshed once a frame from the frame interrupt, and a video
; byte is only written when it changes, so a still keyboard leaves the
; screen untouched (nothing to present).
;
; Sound: the main loop toggles the speaker (latch bit 5) every 1789 cycles,
; a square wave of about 1000 Hz at 3.5795 MHz.

VIDEO:      equ 0x7000
LATCH:      equ 0x6800
KEYBOARD:   equ 0x6800
HALF_WAVE:  equ 135                     ; 34 + 13 * 135 = 1789 cycles

            org 0
            di
            jp start

            ds 0x38 - $, 0
            jp frame_interrupt

start:      ld sp, 0x7ff0
            im 1
            ld hl, VIDEO                ; clear the screen to spaces
            ld bc, 512
clear:      ld (hl), 0x20
            inc hl
            dec bc
            ld a, b
            or c
            jr nz, clear

            ld hl, VIDEO
            ld de, title
            call print

            ld hl, VIDEO + 2 * 32       ; "Rn" labels
            ld b, 8
            ld c, 0x30
label:      ld (hl), 0x12               ; R
            inc hl
            ld (hl), c
            ld de, 31
            add hl, de
            inc c
            djnz label

            ei
            ld a, 0x20
tone:       ld (LATCH), a               ; 13
            xor 0x20                    ; 7
            ld b, HALF_WAVE             ; 7
wait:       djnz wait                   ; 13 * 134 + 8
            jr tone                     ; 12

; Prints the NUL-terminated ASCII text at de to hl, as VZ character codes.
print:      ld a, (de)
            or a
            ret z
            and 0x3f
            ld (hl), a
            inc hl
            inc de
            jr print

frame_interrupt:
            push af
            push bc
            push de
            push hl
            ld hl, VIDEO + 2 * 32 + 3
            ld c, 0xfe                  ; row 0 selected by address bit 0 low
            ld b, 8
row:        ld d, KEYBOARD >> 8
            ld e, c
            ld a, (de)
            and 0x3f
            call put_hex
            ld de, 30
            add hl, de
            rlc c
            djnz row
            pop hl
            pop de
            pop bc
            pop af
            ei
            reti

; Writes a as two hex digits at hl, hl += 2.
put_hex:    push af
            rrca
            rrca
            rrca
            rrca
            call put_digit
            pop af
put_digit:  and 0x0f
            cp 10
            jr c, decimal
            sub 9                       ; 10 -> 0x01 "A"
            jr put
decimal:    add a, 0x30
put:        cp (hl)
            jr z, same
            ld (hl), a
same:       inc hl
            ret

title:      db "TARN TEST ROM", 0

; A whole 16 KB image, as the machine's ROM is.
            ds 0x4000 - $, 0xFF
