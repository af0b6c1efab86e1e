/* CSAVE and CLOAD through the cassette interface. */
#include <string.h>

#include "basic.h"

/* Assembly helpers (start-up file). */
void tape_write_block(uint8_t *data, uint16_t len);
uint8_t tape_read_bit(void);
uint8_t tape_sync;
void print(const char *s);

/* Cassette blocks: a leader of zero bits and a sync byte, written by
   tape_write_block. Both sync bytes start with a 1 bit. */
#define SYNC_HEADER 0xA5
#define SYNC_DATA 0xC3

static uint16_t checksum(uint8_t *p, uint16_t n) {
    uint16_t s = 0;
    while (n--) s += *p++;
    return s;
}

uint8_t tape_save(uint8_t *name, uint8_t *data, uint16_t len) {
    uint8_t hdr[20];
    uint16_t sum = checksum(data, len);
    memcpy(hdr, name, 16);
    RD16(hdr + 16) = len;
    RD16(hdr + 18) = sum;
    irq_off();
    tape_sync = SYNC_HEADER;
    tape_write_block(hdr, sizeof hdr);
    tape_sync = SYNC_DATA;
    tape_write_block(data, len);
    irq_on();
    return 0;
}

static int16_t read_byte(void) {
    uint8_t i, b = 0, r;
    for (i = 0; i < 8; i++) {
        r = tape_read_bit();
        if (r > 1) return -1;
        b = (b << 1) | r;
    }
    return b;
}

/* Waits for the leader and the given sync byte; 1 on BREAK. */
static uint8_t read_sync(uint8_t sync) {
    uint8_t run = 0, r, i, b;
    for (;;) {
        r = tape_read_bit();
        if (r > 1) {
            if (key_break()) return 1;
            run = 0;
            continue;
        }
        if (!r) {
            if (run < 255) run++;
            continue;
        }
        if (run >= 16) {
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

/* Loads the next program on the tape (the name is shown, not matched). */
uint8_t tape_load(uint8_t *name, uint8_t *data, uint16_t max, uint16_t *len) {
    static uint8_t hdr[20], i, r;
    static uint16_t n;
    int16_t b;
    (void)name;
    irq_off();
    r = 1;
    if (read_sync(SYNC_HEADER)) goto done;
    r = 2;
    for (i = 0; i < 20; i++) {
        b = read_byte();
        if (b < 0) goto done;
        hdr[i] = (uint8_t)b;
    }
    print("FOUND ");
    for (i = 0; i < 16; i++) con_putc(hdr[i]);
    con_putc('\r');
    n = RD16(hdr + 16);
    if (n > max || n < 2) goto done;
    r = 1;
    if (read_sync(SYNC_DATA)) goto done;
    r = 2;
    for (*len = 0; *len < n; ++*len) {
        b = read_byte();
        if (b < 0) goto done;
        data[*len] = (uint8_t)b;
    }
    if (checksum(data, n) == RD16(hdr + 18)) r = 0;
done:
    irq_on();
    return r;
}
