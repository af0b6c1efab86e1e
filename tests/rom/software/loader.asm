; A loader as programs for the machine have them: it puts a BASIC program
; in place, relinks it through 0x1AF8, sets its end at 0x78F9 and runs it
; with PUSH 0x1D1E: JP 0x1B5D.
; Assembled with pasmo --bin into a ".vz" file (the header is part of it).

        org     0x7FE8
        db      "VZF0"
        db      "LOADER", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  ld      hl, program
        ld      de, 0x7AE9
        ld      bc, program_end - program
        ldir
        ld      hl, 0x7AE9
        ld      (0x78A4), hl
        call    0x1AF8          ; HL = the high byte of the final 0 link
        inc     hl
        ld      (0x78F9), hl
        ld      hl, 0x1D1E
        push    hl
        jp      0x1B5D

; 10 PRINT "LOADED AND RUN"
; 20 FOR I=1 TO 3:PRINT I;:NEXT
; (the links are only made nonzero: 0x1AF8 sets them)
program:
        dw      1, 10
        db      0xB2, ' "LOADED AND RUN"', 0
        dw      1, 20
        db      0x81, "I", 0xD5, "1", 0xBD, "3:", 0xB2, "I;:", 0x87, 0
        dw      0
program_end:
