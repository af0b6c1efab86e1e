; Processor-bound, still screen: register and stack arithmetic in a loop,
; one text line written once at start.
            org 0
            di
            ld sp, 0x7ff0
            ld hl, 0x7000
            ld b, 0
clear:      ld (hl), 0x20
            inc hl
            ld (hl), 0x20
            inc hl
            djnz clear
            ld hl, 0x7000
            ld (hl), 0x02               ; "B"
            ld de, 0
loop:       ld hl, 0x1234
            add hl, de
            ex de, hl
            push de
            pop bc
            ld a, b
            xor c
            rlca
            ld b, 10
inner:      add a, b
            djnz inner
            ld (0x7800), a
            jr loop
