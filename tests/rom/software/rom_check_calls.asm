; Calls and jumps into the ROM between its fixed entry points, as programs
; written for the machine's own ROM make them: 0x0061 and 0x0062 lie inside
; the delay routine at 0x0060 (DEC BC; LD A,B; OR C; JR NZ; RET), so they
; return at once. 0x0061 is called twice from two places, 0x0062 reached by
; JP (HL). Then "DONE" through the entry at 0x28A7, and a loop that the
; frame interrupt breaks into.
; Assembled with pasmo --bin into a ".vz" file (the header is part of it).

        org     0x7FE8
        db      "VZF0"
        db      "ROMCALLS", 0, 0, 0, 0, 0, 0, 0, 0, 0
        db      0xF1
        dw      start

start:  ld      bc, 1           ; 0x8000
        call    0x0061          ; 0x8003
        ld      bc, 1
        call    0x0061          ; 0x8009: the same address again
        ld      bc, 1
        xor     a
        ld      de, back
        push    de
        ld      hl, 0x0062
        jp      (hl)            ; 0x8017
back:   call    0x01C9
        ld      hl, done
        call    0x28A7
wait:   jr      wait

done:   db      "DONE", 0
