/* CSAVE and CLOAD through the cassette interface. */
#include <string.h>

#include "basic.h"

/* Assembly helpers (start-up file). */
void tape_write_block(uint8_t *data, uint16_t len);
uint8_t tape_read_bit(void);
uint8_t tape_sync;
void print(const char *s);

/* Sums modulo 65536; tape_load repeats it over the received data and compares with header bytes
   18-19. */
uint16_t tape_checksum(uint8_t *p, uint16_t n) {
    uint16_t s = 0;
    while (n--) s += *p++;
    return s;
}

uint8_t tape_save(uint8_t *name, uint8_t *data, uint16_t len) {
    uint8_t hdr[20];
    uint16_t sum = tape_checksum(data, len);
    /* Always copies 16 bytes, so the name buffer must be that long. */
    memcpy(hdr, name, 16);
    RD16(hdr + 16) = len;
    RD16(hdr + 18) = sum;
    irq_off();
    tape_sync = TAPE_SYNC_HEADER;
    tape_write_block(hdr, sizeof hdr);
    tape_sync = TAPE_SYNC_DATA;
    tape_write_block(data, len);
    irq_on();
    return 0;
}

/* Most significant bit first; the 16-bit result keeps a byte of 0xFF (255) apart from -1, a failed
   bit. */
int16_t tape_read_byte(void) {
    uint8_t i, b = 0, r;
    for (i = 0; i < 8; i++) {
        r = tape_read_bit();
        if (r > 1) return -1;
        b = (b << 1) | r;
    }
    return b;
}

/* Waits for the leader and the given sync byte; 1 on BREAK. */
uint8_t tape_read_sync(uint8_t sync) {
    uint8_t run = 0, r, i, b;
    for (;;) {
        r = tape_read_bit();
        if (r > 1) {
            if (key_break()) return 1;
            run = 0;
            continue;
        }
        if (!r) {
            /* Stops at 255: wrapping to 0 would make a long leader look too short. */
            if (run < 255) run++;
            continue;
        }
        if (run >= 16) {
            /* The 1 ending the zeros is the sync byte's top bit, so seven more complete it; a sync
               below 0x80 never matches. */
            b = 1;
            for (i = 0; i < 7; i++) {
                r = tape_read_bit();
                if (r > 1) break;
                b = (b << 1) | r;
            }
            if (i == 7 && b == sync) return 0;
        }
        run = 0;
    }
}
