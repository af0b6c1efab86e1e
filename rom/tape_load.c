/* CLOAD: finding a program on the cassette and reading it in. */
#include "basic.h"

void print(const char *s);

/* Loads the next program on the tape; the name is shown, not matched. */
uint8_t tape_load(uint8_t *name, uint8_t *data, uint16_t max, uint16_t *len) {
    static uint8_t hdr[20], i, r;
    static uint16_t n;
    int16_t b;
    (void)name;
    irq_off();
    r = 1;
    if (tape_read_sync(TAPE_SYNC_HEADER)) goto done;
    r = 2;
    for (i = 0; i < 20; i++) {
        b = tape_read_byte();
        if (b < 0) goto done;
        hdr[i] = (uint8_t)b;
    }
    print("FOUND ");
    for (i = 0; i < 16; i++) con_putc(hdr[i]);
    con_putc('\r');
    n = RD16(hdr + 16);
    if (n > max || n < 2) goto done;
    r = 1;
    if (tape_read_sync(TAPE_SYNC_DATA)) goto done;
    r = 2;
    for (*len = 0; *len < n; ++*len) {
        b = tape_read_byte();
        if (b < 0) goto done;
        data[*len] = (uint8_t)b;
    }
    if (tape_checksum(data, n) == RD16(hdr + 18)) r = 0;
done:
    irq_on();
    return r;
}
