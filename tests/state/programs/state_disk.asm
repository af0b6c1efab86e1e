; The disk controller read directly: drive 1 selected (write gate off), the
; head stepped in a track at a time now and then, and the bytes of the data
; port copied across the screen.

        org     0x7FE8
        db      "VZF0"
        db      "STATEDISK", 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  ld      d, 0x01         ; the stepper phase
        ld      a, 0x51
        out     (0x10), a
again:  ld      hl, 0x7000
read:   in      a, (0x12)       ; the status, then a data byte
        in      a, (0x11)
        ld      (hl), a
        inc     hl
        ld      a, h
        cp      0x72
        jr      nz, read
        ld      a, d            ; the next phase: the head moves on
        rlca
        and     0x0F
        jr      nz, phase
        ld      a, 0x01
phase:  ld      d, a
        or      0x50
        out     (0x10), a
        jr      again
