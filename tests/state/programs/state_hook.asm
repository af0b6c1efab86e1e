; Runs from the frame interrupt: the hook at 0x787D counts frames, and the
; main loop fills the first rows of the screen from the count, so that both
; the interrupt's timing and the screen show in a machine state.
; Assembled with pasmo --bin into a ".vz" file (the header is part of it).

        org     0x7FE8
        db      "VZF0"
        db      "STATEHOOK", 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  di
        ld      a, 0xC3
        ld      (0x787D), a
        ld      hl, hook
        ld      (0x787E), hl
        ei
loop:   ld      a, (count)
        ld      hl, 0x7000
        ld      b, 0
fill:   ld      (hl), a
        inc     hl
        add     a, b
        djnz    fill
        jr      loop

hook:   pop     hl              ; the return into the ROM's handler
        ld      hl, count
        inc     (hl)
        jp      0x2ED5          ; POP HL, DE, BC, AF; EI; RETI

count:  db      0
