/* What BASIC offers a DOS ROM: its statement handler calls these through
   the table whose address BASIC leaves at V_DOS_SERV (rom/README.md, "The
   DOS link"). Built for the Z80 only. */
#include "basic.h"

/* Stops with the DOS's error: code is ERR - 1, text its message. */
static void dos_fail(uint8_t code, const char *text) {
    err_text = text;
    bas_error(code);
}

/* Evaluates the expression at tp; returns the length of its text as
   PRINT shows it and leaves the text's address in *text (buf takes a
   number: 16 bytes). */
static uint8_t dos_item(uint8_t **text, char *buf) {
    uint8_t n = 0;
    expr();
    if (vtype) {
        *text = sptr;
        return slen;
    }
    num_format(buf);
    while (buf[n]) n++;
    buf[n++] = ' ';
    *text = (uint8_t *)buf;
    return n;
}

/* Reads the variable at tp from the text at p, as INPUT does; returns
   the text after the item, 0 when a number was wanted and not found. */
static uint8_t *dos_assign(uint8_t *p) {
    return read_item(var_ref(1), p);
}

const void *const dos_services[] = {(const void *)dos_fail, (const void *)word_expr,
                                    (const void *)dos_item, (const void *)dos_assign};
