; A system ROM that reads the joystick groups over and over, as games do:
; ports 0x2E (stick 1), 0x2D (stick 1's arm button), 0x2B (stick 2) and
; 0x27 (stick 2's arm button). Each pass stores the four bytes at
; 0x7800-0x7803, counts itself in 0x7804, and shows the bytes as hex on
; text row 1 ("3F 3F 3F 3F" with nothing held).

VIDEO:      equ 0x7000
STORE:      equ 0x7800

            org 0
            di
            ld sp, 0x7ff0
            ld hl, VIDEO                ; the screen to spaces
            ld bc, 512
clear:      ld (hl), 0x20
            inc hl
            dec bc
            ld a, b
            or c
            jr nz, clear

pass:       ld hl, STORE
            ld de, VIDEO + 32
            in a, (0x2e)
            call keep
            in a, (0x2d)
            call keep
            in a, (0x2b)
            call keep
            in a, (0x27)
            call keep
            inc (hl)                    ; the pass count
            jr pass

; Stores a at (hl) and shows it at de as two hex digits and a space.
keep:       ld (hl), a
            inc hl
            push af
            rrca
            rrca
            rrca
            rrca
            call digit
            pop af
            call digit
            inc de
            ret

; The low nibble of a at de as a VZ character code ("A" is 0x01).
digit:      and 0x0f
            cp 10
            jr c, decimal
            sub 9
            jr put
decimal:    add a, 0x30
put:        ld (de), a
            inc de
            ret

; A whole 16 KB image, as the machine's ROM is.
            ds 0x4000 - $, 0xFF
