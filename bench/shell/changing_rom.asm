; Processor-bound with the screen changing all the time: every pass of the
; loop writes a new byte into video memory, so every frame is presented.
            org 0
            di
            ld sp, 0x7ff0
            ld de, 0
loop:       ld hl, 0x7000
            ld b, 64
row:        ld a, e
            and 0x3f
            ld (hl), a
            inc hl
            inc e
            djnz row
            jr loop
