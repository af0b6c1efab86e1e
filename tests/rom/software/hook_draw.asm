; A machine-code program as games for the machine are written: it takes
; over the frame interrupt's hook at 0x787D and leaves it through the
; ROM's 0x2ED5 (skipping the handler's own work), while its main loop
; keeps values in BC and DE and prints a star every 25 frames.
; Assembled with pasmo --bin into a ".vz" file (the header is part of it).

        org     0x7FE8
        db      "VZF0"
        db      "HOOKDRAW", 0, 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  di
        ld      a, 0xC3
        ld      (0x787D), a
        ld      hl, hook
        ld      (0x787E), hl
        call    0x01C9          ; clear the screen
        ld      hl, title
        call    0x28A7
        ld      de, 0x1234
        ld      bc, 0x5678
        ei
loop:   ld      a, (count)
        cp      25
        jr      c, check
        xor     a
        ld      (count), a
        ld      a, '*'
        call    0x033A          ; keeps every register
check:  ld      a, d
        cp      0x12
        jr      nz, bad
        ld      a, e
        cp      0x34
        jr      nz, bad
        ld      a, b
        cp      0x56
        jr      nz, bad
        ld      a, c
        cp      0x78
        jr      nz, bad
        jr      loop
bad:    ld      hl, lost
        call    0x28A7
        di
        halt

hook:   pop     hl              ; the return into the ROM's handler
        ld      hl, count
        inc     (hl)
        jp      0x2ED5          ; POP HL, DE, BC, AF; EI; RETI

count:  db      0
title:  db      "HOOK THROUGH 2ED5", 13, 0
lost:   db      13, "REGISTERS LOST", 0
