; A program that reaches the ROM only at its fixed entry points: by CALL,
; by RST, by JP (HL) with a return address pushed, and a conditional call
; to an address between them that is not taken. Then "DONE" and a loop
; that the frame interrupt breaks into.
; Assembled with pasmo --bin into a ".vz" file (the header is part of it).

        org     0x7FE8
        db      "VZF0"
        db      "ROMENTRY", 0, 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  call    0x01C9          ; clear the screen
        ld      bc, 3
        call    0x0060          ; delay
        or      a
        call    c, 0x0061       ; not taken
        ld      hl, 0x1234
        ld      de, 0x1234
        rst     0x18            ; compare HL with DE
        ld      bc, 2
        ld      de, back
        push    de
        ld      hl, 0x0060
        jp      (hl)
back:   ld      hl, done
        call    0x28A7
wait:   jr      wait

done:   db      "DONE", 0
