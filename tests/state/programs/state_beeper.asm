; The speaker: a tone whose pitch rises and falls, toggled through the
; latch at 0x6800 (bits 0 and 5), with the period shown on the screen.

        org     0x7FE8
        db      "VZF0"
        db      "STATEBEEP", 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  ld      c, 0x21
        ld      e, 20
tone:   ld      a, c
        ld      (0x6800), a
        xor     0x21
        ld      c, a
        ld      b, e
wait:   djnz    wait
        ld      a, e
        ld      (0x7000), a
        inc     e
        ld      a, e
        cp      200
        jr      c, tone
        ld      e, 20
        jr      tone
