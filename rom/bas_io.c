/* PRINT, INPUT, READ and LIST, and output through the current device. */
#include <string.h>

#include "basic.h"

/* Carries characters out to the screen or printer, and values in from DATA lines and the keyboard.
   Output here passes through out_char, which chooses by V_DEVICE, so PRINT and LIST serve both
   devices unchanged. READ and INPUT share read_item, which relies on var_ref having just set
   vtype. data_ptr keeps READ's place between statements, and line_range leaves the last line
   number wanted in range_to. */
uint8_t prn_col;

/* ---- output through the current device ---- */

void out_char(uint8_t c) {
    if (RAM8(V_DEVICE) == 1) {
        /* bas_error goes back to the screen first */
        if (prn_putc(c) || (c == 0x0D && prn_putc(0x0A))) bas_error(E_BREAK);
        prn_col = c == 0x0D ? 0 : prn_col + 1;
    } else {
        con_putc(c);
    }
}

void out_str(const char *s) {
    while (*s) out_char((uint8_t)*s++);
}

#ifdef TARN_HOST /* the image has it in assembly (start-up file) */
void out_num(uint16_t n) {
    char b[6];
    uint8_t i = 5;
    b[5] = 0;
    /* Digits are made from last to first; testing n at the end lets 0 print as one digit. */
    do {
        b[--i] = '0' + n % 10;
        n /= 10;
    } while (n);
    out_str(b + i);
}
#endif

void out_crlf(void) {
    out_char(0x0D);
}

uint8_t out_column(void) {
    return RAM8(V_DEVICE) == 1 ? prn_col : con_pos();
}

void fresh_line(void) {
    if (RAM8(V_DEVICE) == 1 ? prn_col : con_column()) out_crlf();
}

/* PRINT's items; the ROM runs print.s */
#ifdef TARN_HOST
void do_print(void) {
    /* Stays 1 for a bare PRINT; a final ; or , leaves it 0 and holds the line open. */
    uint8_t nl = 1, c;
    char buf[16];
    while (!at_end()) {
        c = *tp;
        nl = 0;
        if (c == ';') {
            tp++;
            continue;
        }
        /* From column 5 this goes on to (5|15)+1 = 16, and from 16 to 32. */
        if (c == ',') {
            tp++;
            /* the next of the 16-character zones along the line */
            c = (out_column() | 15) + 1;
            while (out_column() < c) out_char(' ');
            continue;
        }
        nl = 1;
        if (c == '@') { /* PRINT @ position, on the screen's 512 cells */
            uint16_t at;
            tp++;
            at = word_expr();
            if (at > 511) bas_error(E_FC);
            con_at(VIDEO + at);
            /* Taken here, or the comma would move on to the next zone. */
            if (skip_sp() == ',') tp++;
            continue;
        }
        if (c == T_TAB) {
            /* The token includes the opening bracket, so only the closing one is expected. A
               column already passed adds no spaces. */
            tp++;
            c = byte_expr();
            expect(')');
            while (out_column() < c) out_char(' ');
            continue;
        }
        expr();
        if (vtype) {
            uint8_t i;
            for (i = 0; i < slen; i++) out_char(sptr[i]);
        } else {
            num_format(buf);
            out_str(buf);
            out_char(' ');
        }
    }
    if (nl) out_crlf();
}
#endif

/* Next DATA item: data_ptr ends up on its first character. The ROM runs
   data.s. */
#ifndef TARN_HOST
void data_next(void);
#else
static void data_next(void) {
    uint8_t *p = data_ptr, q = 0;
    if (p && *p == ',') {
        data_ptr++;
        return;
    }
    if (!p) {
        p = prog_start();
        /* The first line has no 0 byte before it, so the scan enters past that step. */
        goto line_start;
    }
    for (;;) {
        uint8_t c = *p;
        if (c == 0) {
            p++;
        line_start:
            if (!RD16(p)) bas_error(E_OD);
            /* Skips the link and line number, whose bytes could look like a line end or a token. */
            p += 4;
            q = 0;
            continue;
        }
        if (c == '"') q ^= 1;
        if (!q) {
            if (c == T_DATA) {
                data_ptr = p + 1;
                return;
            }
            if (c == T_REM || c == T_APOS) {
                while (*p) p++;
                continue;
            }
        }
        p++;
    }
}
#endif

/* Reads one item from p into the variable v (vtype set); returns the
   position after it, or 0 when a number was expected and not found. The
   ROM runs data.s. */
#ifdef TARN_HOST
uint8_t *read_item(uint8_t *v, uint8_t *p) {
    while (*p == ' ') p++;
    if (vtype) {
        uint8_t *s = p;
        if (*p == '"') {
            s = ++p;
            while (*p && *p != '"') p++;
            slen = (uint8_t)(p - s);
            if (*p) p++;
        } else {
            while (*p && *p != ',' && *p != ':') p++;
            /* Unquoted text ends at a comma or colon and loses its trailing spaces; quotes keep
               them all. */
            slen = (uint8_t)(p - s);
            while (slen && s[slen - 1] == ' ') slen--;
        }
        sptr = s;
        str_assign(v);
    } else {
        uint8_t n = num_parse(p);
        if (!n) return 0;
        fp_store((num_t *)v);
        p += n;
    }
    while (*p == ' ') p++;
    return p;
}
#endif

/* READ and INPUT; the ROM runs data.s */
#ifdef TARN_HOST
void do_read(void) {
    for (;;) {
        uint8_t *v = var_ref(1), *p;
        /* After an item data_ptr rests on the comma, colon or 0 byte that ended it. */
        if (!data_ptr || *data_ptr == ',' || *data_ptr == ':' || *data_ptr == 0) data_next();
        p = read_item(v, data_ptr);
        /* On failure data_ptr stays on the bad item, though v may be set already: 12X first puts
           12 in a number. */
        if (!p || (*p && *p != ',' && *p != ':')) bas_error(E_SN);
        data_ptr = p;
        if (skip_sp() != ',') return;
        tp++;
    }
}

static uint8_t read_input_line(const char *prompt) {
    out_str(prompt);
    if (edit_line()) bas_error(E_BREAK);
    return 0;
}

void do_input(void) {
    uint8_t *start, *p;
    const char *prompt = "? ";
    if (cur_line == DIRECT) bas_error(E_ID);
    if (skip_sp() == '"') {
        while (*++tp && *tp != '"') out_char(*tp);
        if (*tp) tp++;
        expect(';');
    }
    start = tp;
    for (;;) {
        read_input_line(prompt);
        p = PTR(INPUT_BUF);
        tp = start;
        for (;;) {
            uint8_t *v = var_ref(1);
            p = read_item(v, p);
            /* A colon ends an item too, so 10:30 is refused. The break starts again from the first
               variable in the list. */
            if (!p || (*p && *p != ',')) {
                out_str("?REDO\r");
                break;
            }
            if (skip_sp() != ',') {
                if (*p) out_str("?EXTRA IGNORED\r");
                return;
            }
            tp++;
            if (*p == ',') {
                p++;
            } else {
                /* Too few items: a new line is asked for and the list goes on from here, not from
                   its start. */
                read_input_line("?? ");
                p = PTR(INPUT_BUF);
            }
        }
    }
}
#endif

uint16_t range_to;

uint8_t *line_range(void) {
    uint16_t from = 0;
    uint8_t exact;
    range_to = 0xFFFF;
    /* A single number is both ends; in 100- the end is then opened, and -50 starts from 0. */
    if (is_num_start()) from = range_to = line_number();
    if (skip_sp() == T_MINUS) {
        tp++;
        range_to = is_num_start() ? line_number() : 0xFFFF;
    }
    return line_find(from, &exact);
}

void do_list(void) {
    uint8_t *p = line_range();
    while (RD16(p) && (uint16_t)(RD16(p + 2)) <= range_to) {
        if (key_break()) break;
        tok_list_line(p);
        out_crlf();
        p = PTR(RD16(p));
    }
}
