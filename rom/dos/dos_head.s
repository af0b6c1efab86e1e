; TARN free DOS ROM: the signature, the jump table, the initialisation and
; the sector driver for the controller on ports 0x10-0x13. Everything the
; driver keeps is in the work area at IY (dos.h, struct DosWork).

        .module dos_head
        .globl  _dos_statement
        .globl  _dsk_read, _dsk_write, _dsk_format, _dsk_off
        .globl  _dos_putc, _dos_key, _dos_call

MEM_TOP   = 0x78B1
DOS_STMT  = 0x79E2
DOS_WORK  = 0x79E6
INIT_RET  = 0x79AC
FREE_ROM  = 0x5446      ; HL from the free ROM's BASIC, which has the link
WORK_SIZE = 587

W_PHASE  = 0
W_HEAD   = 1
W_SUM    = 5
W_SLOT   = 7
W_LATCH  = 11
W_SECTOR = 17
W_TRACK  = 18
W_NEXTS  = 21
W_NEXTT  = 22
W_BUF    = 49
W_SEC    = 51

P_LATCH  = 0x10
P_DATA   = 0x11
P_POLL   = 0x12
P_PROT   = 0x13

TRACKS   = 40
SEARCH   = 3400         ; bytes: a turn of the ring (3172) and a sector

        .area   _HEADER (ABS)
        .org    0x4000
        .db     0xAA, 0x55, 0xE7, 0x18
        jp      dos_init
        .db     0
        jp      d_select        ; 0x4008 drive on (the drive in IY+11)
        jp      d_off           ; 0x400B drive off
        jp      d_format        ; 0x400E format the track IY+18
        jp      no_entry        ; 0x4011
        jp      no_entry        ; 0x4014
        jp      no_entry        ; 0x4017
        jp      no_entry        ; 0x401A
        jp      no_entry        ; 0x401D
        jp      no_entry        ; 0x4020
        jp      no_entry        ; 0x4023
        jp      no_entry        ; 0x4026
        jp      no_entry        ; 0x4029
        jp      no_entry        ; 0x402C
        jp      no_entry        ; 0x402F
        jp      d_write         ; 0x4032 write sector IY+17 of track IY+18
        jp      d_read          ; 0x4035 read it into the buffer at IY+49
        jp      d_delay         ; 0x4038 wait BC * 24 T-states
        jp      no_entry        ; 0x403B
        jp      d_seek          ; 0x403E move the head to track IY+18
        jp      no_entry        ; 0x4041
        jp      no_entry        ; 0x4044

        .area   _DOSASM

; Lowers the top of memory by the work area, sets it up, links the DOS
; into BASIC and returns through the hook at 0x79AC.
; Called again once linked (a program's USR after lowering the top), it
; moves the work area under the new top.
dos_init:
        ld      de, #-FREE_ROM
        add     hl, de
        ld      a, h
        or      l
        jr      z, 1$
        ld      hl, (DOS_STMT)
        ld      de, #_dos_statement
        sbc     hl, de          ; carry is clear after the OR
        jp      nz, INIT_RET    ; another BASIC: it cannot hand the words over
1$:     push    iy
        ld      hl, (MEM_TOP)
        ld      de, #-WORK_SIZE
        add     hl, de
        ld      (MEM_TOP), hl
        inc     hl
        ld      (DOS_WORK), hl
        push    hl
        pop     iy
        ld      d, h
        ld      e, l
        inc     de
        ld      (hl), #0
        ld      bc, #WORK_SIZE - 1
        ldir
        ld      a, #0xFF
        ld      W_HEAD(iy), a
        ld      W_HEAD+1(iy), a
        ld      W_LATCH(iy), #0x10
        push    iy
        pop     hl
        ld      de, #W_SEC
        add     hl, de
        ld      W_BUF(iy), l
        ld      W_BUF+1(iy), h
        ld      hl, #_dos_statement
        ld      (DOS_STMT), hl
        pop     iy
        jp      INIT_RET

no_entry:
        ld      a, #0xFF
        or      a
        ret

d_delay:
        dec     bc
        ld      a, b
        or      c
        jr      nz, d_delay
        ret

; The latch value for the drive in IY+11 and the current phase, write
; gate closed: in A (B lost).
latch_val:
        ld      b, W_PHASE(iy)
        inc     b
        ld      a, #1
        jr      2$
1$:     add     a, a
2$:     djnz    1$
        or      W_LATCH(iy)
        or      #0x40
        ret

d_select:
        push    bc
        call    latch_val
        out     (P_LATCH), a
        pop     bc
        ret

d_off:
        push    bc
        call    latch_val
        and     #0x4F           ; no drive: the phase stays as it was
        out     (P_LATCH), a
        pop     bc
        ret

; One half-track step: A = 1 in, 0xFF out. BC lost.
step:
        add     a, W_PHASE(iy)
        and     #3
        ld      W_PHASE(iy), a
        call    latch_val
        out     (P_LATCH), a
        ld      bc, #120
        jr      d_delay

; HL = the head position of the drive in IY+11.
head_ptr:
        push    iy
        pop     hl
        inc     hl
        bit     7, W_LATCH(iy)
        ret     z
        inc     hl
        ret

; Selects the drive and moves its head to track IY+18, from track 0 when
; its place is not known. A = 0 (Z), or 2 for a track past the last.
seek:
        call    d_select
        ld      a, W_TRACK(iy)
        cp      #TRACKS
        jr      nc, 5$
        call    head_ptr
        ld      a, (hl)
        cp      #0xFF
        jr      nz, 2$
        ld      e, #84          ; out past the farthest place the head can be
1$:     ld      a, #0xFF
        call    step
        dec     e
        jr      nz, 1$
        xor     a
        ld      (hl), a
2$:     ld      a, (hl)
        cp      W_TRACK(iy)
        jr      z, 4$
        ld      e, #1
        inc     a
        jr      c, 3$
        ld      e, #0xFF
        dec     a
        dec     a
3$:     ld      (hl), a
        ld      a, e
        call    step
        ld      a, e
        call    step
        jr      2$
4$:     xor     a
        ret
5$:     ld      a, #2
        or      a
        ret

; The next byte from the disk in A: one poll, then eight reads shift it in.
rd_byte:
        in      a, (P_POLL)
        rla
        jr      nc, rd_byte
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        in      a, (P_DATA)
        ret

; rd_byte within the search: HL bytes left, D gathers the bits seen. When
; none are left, returns from the search itself with A = 1 (only zero
; bytes: no disk) or 2 (sector not found), NZ. C lost.
rd_count:
        ld      a, h
        or      l
        jr      z, 1$
        dec     hl
        call    rd_byte
        ld      c, a
        or      d
        ld      d, a
        ld      a, c
        ret
1$:     pop     af
        ld      a, d
        or      a
        ld      a, #2
        ret     nz
        dec     a
        or      a
        ret

; Finds the header of sector IY+17 of track IY+18 by its address mark,
; checking its sum; then the data mark after it. A = 0 (Z) with the data
; next, or an error.
find_sector:
        call    rd_byte         ; the byte in flight may be from elsewhere
        ld      hl, #SEARCH
        ld      d, #0
fs_next:
        call    rd_count
fs_cmp: cp      #0xFE
        jr      nz, fs_next
        call    rd_count
        cp      #0xE7
        jr      nz, fs_cmp
        call    rd_count
        cp      #0x18
        jr      nz, fs_cmp
        call    rd_count
        cp      #0xC3
        jr      nz, fs_cmp
        call    rd_count
        ld      e, a
        call    rd_count
        ld      b, a
        call    rd_count
        ld      c, a
        ld      a, e
        add     a, b
        cp      c
        jr      nz, fs_next
        ld      a, e
        cp      W_TRACK(iy)
        jr      nz, fs_next
        ld      a, b
        cp      W_SECTOR(iy)
        jr      nz, fs_next
        xor     a
        ret

; The data mark within a few bytes after the header (either spacing).
find_data:
        ld      hl, #24
fd_next:
        call    rd_count
fd_cmp: cp      #0xC3
        jr      nz, fd_next
        call    rd_count
        cp      #0x18
        jr      nz, fd_cmp
        call    rd_count
        cp      #0xE7
        jr      nz, fd_cmp
        call    rd_count
        cp      #0xFE
        jr      nz, fd_cmp
        xor     a
        ret

read_sector:
        call    seek
        ret     nz
        call    find_sector
        ret     nz
        call    find_data
        ret     nz
        ld      l, W_BUF(iy)
        ld      h, W_BUF+1(iy)
        ld      de, #0
        ld      b, #128
1$:     call    rd_byte
        ld      (hl), a
        inc     hl
        add     a, e
        ld      e, a
        jr      nc, 2$
        inc     d
2$:     djnz    1$
        dec     hl              ; the link, for programs that follow chains
        ld      a, (hl)
        ld      W_NEXTS(iy), a
        dec     hl
        ld      a, (hl)
        ld      W_NEXTT(iy), a
        call    rd_byte
        cp      e
        jr      nz, 3$
        call    rd_byte
        cp      d
        jr      nz, 3$
        xor     a
        ret
3$:     ld      a, #3
        or      a
        ret

; One byte to the disk, most significant bit first: for each bit a clock
; half (bit 5 of the latch changes) and a data half (it changes for a 1).
; E = the latch as last written, gate open. B, D lost.
wr_byte:
        ld      b, #8
1$:     ld      d, a
        ld      a, e
        xor     #0x20
        out     (P_LATCH), a
        sla     d
        jr      nc, 2$
        xor     #0x20
2$:     out     (P_LATCH), a
        ld      e, a
        ld      a, d
        djnz    1$
        ret

; C bytes from HL to the disk.
wr_run:
        ld      a, (hl)
        inc     hl
        call    wr_byte
        dec     c
        jr      nz, wr_run
        ret

; C zero bytes to the disk.
wr_zeros:
        xor     a
        call    wr_byte
        dec     c
        jr      nz, wr_zeros
        ret

; Opens the write gate: E = the latch written. A = 4 (NZ) when the disk
; is write protected.
gate_open:
        in      a, (P_PROT)
        rla
        ld      a, #4
        jr      c, 1$
        call    latch_val
        and     #0xBF
        ld      e, a
        out     (P_LATCH), a
        xor     a
        ret
1$:     or      a
        ret

gate_close:
        ld      a, e
        or      #0x40
        out     (P_LATCH), a
        xor     a
        ret

; The gap and the data mark, as a write and a format put them after the
; header.
data_mark:
        .db     0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xC3, 0x18, 0xE7, 0xFE
; The gap and the address mark that start a sector.
addr_mark:
        .db     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xFE, 0xE7, 0x18, 0xC3

; Writes the data part of the sector after its header: the gap, the data
; mark, the 128 bytes of the buffer and their sum.
write_sector:
        ld      l, W_BUF(iy)
        ld      h, W_BUF+1(iy)
        ld      de, #0
        ld      b, #128
1$:     ld      a, (hl)
        inc     hl
        add     a, e
        ld      e, a
        jr      nc, 2$
        inc     d
2$:     djnz    1$
        ld      W_SUM(iy), e
        ld      W_SUM+1(iy), d
        call    seek
        ret     nz
        call    find_sector
        ret     nz
        call    gate_open
        ret     nz
        ld      hl, #data_mark
        ld      c, #10
        call    wr_run
        ld      l, W_BUF(iy)
        ld      h, W_BUF+1(iy)
        ld      c, #128
        call    wr_run
        ld      a, W_SUM(iy)
        call    wr_byte
        ld      a, W_SUM+1(iy)
        call    wr_byte
        jp      gate_close

; Formats track IY+18 in one pass from its first byte: sixteen sectors in
; the standard order (slot k holds sector 11k mod 16), all zero, then
; zeros to the end of the track.
format_track:
        call    seek
        ret     nz
        call    latch_val
        and     #0x4F
        out     (P_LATCH), a    ; no drive, then the drive again: the
        call    d_select        ; track is loaded, the ring at its start
        call    gate_open
        ret     nz
        xor     a
        ld      W_SLOT(iy), a
1$:     ld      hl, #addr_mark
        ld      c, #11
        call    wr_run
        ld      a, W_TRACK(iy)
        call    wr_byte
        ld      a, W_SLOT(iy)
        call    wr_byte
        ld      a, W_SLOT(iy)
        add     a, W_TRACK(iy)
        call    wr_byte
        ld      hl, #data_mark
        ld      c, #10
        call    wr_run
        ld      c, #130
        call    wr_zeros
        ld      a, W_SLOT(iy)
        add     a, #11
        and     #15
        ld      W_SLOT(iy), a
        jr      nz, 1$
        ld      c, #16
        call    wr_zeros
        jp      gate_close

; The entries: interrupts off for the transfer (and as they were after),
; BC, DE and HL kept; A = 0 and Z, or the error and NZ.
d_read:
        push    hl
        ld      hl, #read_sector
        jr      guard
d_write:
        push    hl
        ld      hl, #write_sector
        jr      guard
d_format:
        push    hl
        ld      hl, #format_track
        jr      guard
d_seek:
        push    hl
        ld      hl, #seek
guard:
        push    de
        push    bc
        ld      a, i
        push    af
        di
        call    jp_hl
        pop     bc
        bit     2, c
        jr      z, 1$
        ei
1$:     pop     bc
        pop     de
        pop     hl
        or      a
        ret

jp_hl:  jp      (hl)

; ---- for the C: IY set from the work area's address ----
_dsk_read:
        ld      hl, #d_read
        jr      c_call
_dsk_write:
        ld      hl, #d_write
        jr      c_call
_dsk_format:
        ld      hl, #d_format
        jr      c_call
_dsk_off:
        ld      hl, #d_off
c_call:
        push    iy
        ld      iy, (DOS_WORK)
        call    jp_hl
        pop     iy
        ret

; A character to the screen through the system ROM.
_dos_putc:
        jp      0x033A

; Waits for a key: A.
_dos_key:
        call    0x0049
        ret

; Calls machine code at HL with IY at the work area; a RET comes back.
_dos_call:
        push    ix
        push    iy
        ld      iy, (DOS_WORK)
        call    jp_hl
        pop     iy
        pop     ix
        ret
