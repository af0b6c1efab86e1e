/* The DOS's words, read from BASIC's text: BASIC hands every statement to
   dos_statement first (rom/README.md, "The DOS link"). */
#include <string.h>

#include "dos.h"

/* BASIC's routines and variables, from the table at V_DOS_SERV. */
typedef void (*ErrorFn)(uint8_t code);
typedef uint16_t (*WordFn)(void);
typedef void (*VoidFn)(void);
typedef void (*FormatFn)(char *out);
typedef uint8_t *(*VarRefFn)(uint8_t create);
typedef uint8_t *(*ReadItemFn)(uint8_t *v, uint8_t *p);
#define SERV(n) (((const uint16_t *)RAMW(V_DOS_SERV))[n])
#define bas_error ((ErrorFn)SERV(0))
#define err_text (*(const char **)SERV(1))
#define word_expr ((WordFn)SERV(2))
#define expr ((VoidFn)SERV(3))
#define num_format ((FormatFn)SERV(4))
#define vtype (*(uint8_t *)SERV(5))
#define sptr (*(uint8_t **)SERV(6))
#define slen (*(uint8_t *)SERV(7))
#define var_ref ((VarRefFn)SERV(8))
#define read_item ((ReadItemFn)SERV(9))

/* BASIC's error codes (ERR - 1) that the DOS raises. */
#define E_SN 1
#define E_OD 3
#define E_FC 4
#define E_OM 6
#define E_TM 12

/* The statement's text pointer. */
#define TP (*W->tpp)

static const char *const messages[] = {"FILE NOT FOUND",  "DISK FULL",    "FILE EXISTS",
                                       "WRITE PROTECTED", "DISK I/O",     "NO DISK",
                                       "BAD FILE NAME",   "FILE NOT OPEN"};

static void basic_fail(uint8_t code, const char *text) {
    dsk_off();
    W->buf = W->sec;
    err_text = text;
    bas_error(code);
}

void dos_fail(uint8_t err) {
    basic_fail(err - 1, messages[err - ERR_NOT_FOUND]);
}

static uint8_t skip(void) {
    while (*TP == ' ') TP++;
    return *TP;
}

static uint8_t at_end(void) {
    uint8_t c = skip();
    return c == 0 || c == ':' || c == 0x95; /* ELSE */
}

static void expect(uint8_t c) {
    if (skip() != c) basic_fail(E_SN, 0);
    TP++;
}

static void print(const char *s) {
    while (*s) dos_putc(*s++);
}

static void print_num(uint16_t n) {
    char b[6];
    uint8_t i = 5;
    b[5] = 0;
    do {
        b[--i] = '0' + n % 10;
        n /= 10;
    } while (n);
    print(b + i);
}

/* "name" into W->name, padded with blanks: 1 to 8 characters. */
static void name_arg(uint8_t *to) {
    uint8_t n = 0;
    expect('"');
    memset(to, ' ', 8);
    while (*TP && *TP != '"') {
        if (n == 8) dos_fail(ERR_BAD_NAME);
        to[n++] = *TP++;
    }
    if (*TP) TP++;
    if (!n) dos_fail(ERR_BAD_NAME);
}

/* A hexadecimal address as BSAVE takes it ("C000", "7AE9"). */
static uint16_t hex_arg(void) {
    uint16_t v = 0;
    uint8_t c, n = 0;
    skip();
    for (;; TP++, n++) {
        c = *TP;
        if (c == T_DEF) { /* "DEF" was made a token */
            v = v << 12 | 0xDEF;
            continue;
        }
        if (c >= '0' && c <= '9')
            c -= '0';
        else if (c >= 'A' && c <= 'F')
            c -= 'A' - 10;
        else
            break;
        v = v << 4 | c;
    }
    if (!n) basic_fail(E_SN, 0);
    return v;
}

static void dir_list(void) {
    uint8_t s, i, k, *e;
    for (s = 0; s < DIR_SECTORS; s++) {
        fs_read(0, s);
        for (i = 0, e = W->sec; i < 8; i++, e += 16) {
            if (e[0] == 0) return;
            if (e[0] == 1) continue;
            for (k = 0; k < 10; k++) dos_putc(e[k]);
            dos_putc(0x0D);
        }
    }
}

static void status(void) {
    map_load();
    print_num(map_free_count());
    print(" SECTORS FREE\r");
}

/* Whether the statement was typed (its text is in the input line). */
static uint8_t typed(void) {
    uint16_t a = (uint16_t)TP;
    return a >= V_INPUT_BUF && a < V_INPUT_BUF + 64;
}

static void init_disk(void) {
    uint8_t t, e;
    if (typed()) {
        print("FORMAT THE DISK (Y/N)?");
        t = dos_key();
        dos_putc(t);
        dos_putc(0x0D);
        if (t != 'Y') return;
    }
    for (t = 0; t < 40; t++) {
        W->track = t;
        e = dsk_format();
        if (e) dos_fail(e == DSK_PROTECTED ? ERR_PROTECTED : ERR_NO_DISK);
    }
}

/* LOAD and RUN: the program goes where BASIC's program starts; 3 (loaded)
   or 2 (run it). */
static uint8_t load_program(uint8_t code) {
    uint8_t *e, *p;
    uint16_t len;
    name_arg(W->name);
    e = dir_find('T');
    if (!e) dos_fail(ERR_NOT_FOUND);
    len = RD16(e + 14) - RD16(e + 12);
    W->start = RAMW(V_PROG_START);
    if ((uint32_t)W->start + len + 640 > RAMW(V_STR_START)) basic_fail(E_OM, 0);
    /* an empty program if the load fails half way */
    RAMW(W->start) = 0;
    RAMW(V_PROG_END) = W->start + 2;
    RAMW(0x78FB) = RAMW(0x78FD) = W->start + 2;
    file_load(e);
    /* links afresh; the end is the entry's, or the chain's if further */
    p = (uint8_t *)W->start;
    while (RD16(p) && p < (uint8_t *)W->end) {
        uint8_t *q = p + 4;
        while (*q++) {
        }
        RD16(p) = (uint16_t)q;
        p = q;
    }
    if (p >= (uint8_t *)W->end) { /* no end link within the file */
        RAMW(W->start) = 0;
        W->end = W->start + 2;
        basic_fail(E_SN, "BAD PROGRAM");
    }
    RAMW(V_PROG_END) = (uint16_t)(p + 2) > W->end ? (uint16_t)(p + 2) : W->end;
    return code;
}

static void bload(void) {
    uint8_t *e;
    name_arg(W->name);
    e = dir_find('B');
    if (!e) dos_fail(ERR_NOT_FOUND);
    W->start = RD16(e + 12);
    file_load(e);
}

static void bsave(void) {
    uint16_t start, end;
    name_arg(W->name);
    expect(',');
    start = hex_arg();
    expect(',');
    end = hex_arg();
    if (end < start || end == 0xFFFF) basic_fail(E_FC, 0); /* the entry's end is 16 bits */
    file_save('B', start, end + 1);
}

static void rename(void) {
    uint8_t *e;
    uint8_t old[8], neu[8];
    name_arg(old);
    expect(',');
    name_arg(neu);
    memcpy(W->name, neu, 8);
    if (dir_find(0)) dos_fail(ERR_EXISTS);
    memcpy(W->name, old, 8);
    e = dir_find(0);
    if (!e) dos_fail(ERR_NOT_FOUND);
    memcpy(e + 2, neu, 8);
    fs_write(0, W->dir_sector);
}

/* ---- data files ---- */

static struct DosFile *file_named(uint8_t *name) {
    uint8_t i;
    for (i = 0; i < 2; i++)
        if (W->file[i].mode && !memcmp(W->file[i].name, name, 8)) return &W->file[i];
    return 0;
}

/* The open file named next in the statement, in the mode. */
static struct DosFile *file_arg(uint8_t mode) {
    struct DosFile *f;
    name_arg(W->name);
    f = file_named(W->name);
    if (!f || f->mode != mode) dos_fail(ERR_NOT_OPEN);
    return f;
}

static void file_sector(struct DosFile *f, uint8_t write) {
    W->buf = f->data;
    if (write)
        fs_write(f->track, f->sector);
    else
        fs_read(f->track, f->sector);
    W->buf = W->sec;
}

static void open_file(void) {
    struct DosFile *f;
    uint8_t mode, *e, t = 1, s = 0;
    name_arg(W->name);
    expect(',');
    mode = (uint8_t)word_expr();
    if (mode > 1) basic_fail(E_FC, 0);
    f = file_named(W->name);
    if (f) { /* open already: closed first */
        if (f->mode == 2) file_sector(f, 1);
        f->mode = 0;
    }
    f = W->file[0].mode ? &W->file[1] : &W->file[0];
    if (f->mode) basic_fail(E_FC, 0); /* two are open */
    e = dir_find('D');
    if (!mode) {
        if (!e) dos_fail(ERR_NOT_FOUND);
        f->track = e[10];
        f->sector = e[11];
        file_sector(f, 0);
    } else {
        /* a new file takes the place of an old one of the name */
        if (e)
            file_erase();
        else if (dir_find(0))
            dos_fail(ERR_EXISTS); /* a program or binary of the name */
        if (!dir_free()) dos_fail(ERR_DISK_FULL);
        map_load();
        if (!map_take(&t, &s)) dos_fail(ERR_DISK_FULL);
        W->buf = W->map;
        fs_write(0, MAP_SECTOR);
        W->buf = W->sec;
        fs_read(0, W->dir_sector);
        e = W->sec + 16 * W->dir_slot;
        memset(e, 0, 16);
        e[0] = 'D';
        e[1] = ':';
        memcpy(e + 2, W->name, 8);
        e[10] = t;
        e[11] = s;
        fs_write(0, W->dir_sector);
        f->track = t;
        f->sector = s;
        memset(f->data, 0, 128);
    }
    memcpy(f->name, W->name, 8);
    f->pos = 0;
    f->mode = mode + 1;
}

static void file_put(struct DosFile *f, uint8_t c) {
    uint8_t t, s;
    if (f->pos == 126) {
        t = f->track;
        s = f->sector;
        map_load();
        if (!map_take(&t, &s)) dos_fail(ERR_DISK_FULL);
        W->buf = W->map;
        fs_write(0, MAP_SECTOR);
        f->data[126] = t;
        f->data[127] = s;
        file_sector(f, 1);
        f->track = t;
        f->sector = s;
        memset(f->data, 0, 128);
        f->pos = 0;
    }
    f->data[f->pos++] = c;
}

/* The next byte of the file, 0 at its end. */
static uint8_t file_get(struct DosFile *f) {
    if (f->pos == 126) {
        if (!f->data[126]) return 0;
        f->track = f->data[126];
        f->sector = f->data[127];
        file_sector(f, 0);
        f->pos = 0;
    }
    return f->data[f->pos++];
}

static void print_file(void) {
    struct DosFile *f = file_arg(2);
    uint8_t *text, n, c;
    char buf[16];
    expect(',');
    for (;;) {
        expr();
        if (vtype) {
            text = sptr;
            n = slen;
        } else {
            num_format(buf);
            for (n = 0, text = (uint8_t *)buf; buf[n]; n++) {
            }
            buf[n++] = ' ';
        }
        while (n--) file_put(f, *text++);
        c = skip();
        if (c != ',' && c != ';') break;
        TP++;
        if (at_end()) break;
        file_put(f, ',');
    }
    file_put(f, 0x0D);
}

static void input_file(void) {
    struct DosFile *f = file_arg(1);
    uint8_t c, n;
    for (;;) {
        expect(',');
        c = file_get(f);
        if (!c) basic_fail(E_OD, 0);
        for (n = 0; c && c != ',' && c != 0x0D; c = file_get(f))
            if (n < 127) W->sec[n++] = c;
        W->sec[n] = 0;
        if (!read_item(var_ref(1), W->sec)) basic_fail(E_TM, 0);
        if (skip() != ',') break;
    }
}

static void close_file(void) {
    struct DosFile *f;
    name_arg(W->name);
    f = file_named(W->name);
    if (!f) dos_fail(ERR_NOT_OPEN);
    if (f->mode == 2) file_sector(f, 1);
    f->mode = 0;
}

/* ---- the words ---- */

enum {
    W_DIR,
    W_DRIVE,
    W_LOAD,
    W_SAVE,
    W_STATUS,
    W_BLOAD,
    W_BSAVE,
    W_ERA,
    W_REN,
    W_INIT,
    W_IN,
    W_OPEN,
    W_CLOSE,
    W_PR,
    W_RUN,
    W_BRUN
};

/* The words as letters, each ended by bit 7 of its last. */
static const char words[] =
    "DI\322DRIV\305LOA\304SAV\305STATU\323BLOA\304BSAV\305ER\301RE\316INI\324"
    "IN\243OPE\316CLOS\305PR\243";

/* The word the statement starts with, tp after it; 0xFF for none. */
static uint8_t word_at(void) {
    const char *w = words;
    uint8_t *p, n = 0;
    switch (*TP) {
    case T_LOAD: TP++; return W_LOAD;
    case T_SAVE: TP++; return W_SAVE;
    case T_OPEN: TP++; return W_OPEN;
    case T_CLOSE: TP++; return W_CLOSE;
    case T_RUN: TP++; return W_RUN;
    case 'B': /* BRUN, and BLOAD and BSAVE where LOAD and SAVE were made tokens */
        n = TP[1] == T_RUN ? W_BRUN : TP[1] == T_LOAD ? W_BLOAD : TP[1] == T_SAVE ? W_BSAVE : 0;
        if (n) {
            TP += 2;
            return n;
        }
    }
    while (*w) {
        p = TP;
        while (!(*w & 0x80) && *p == (uint8_t)*w) {
            p++;
            w++;
        }
        if (*p == (uint8_t)(*w & 0x7F)) {
            TP = p + 1;
            return n;
        }
        while (!(*w++ & 0x80)) {
        }
        n++;
    }
    return 0xFF;
}

/* Handles the statement at *tpp if it is one of the DOS's: 0 when it is
   not (tp unchanged), 1 when done, 2 to run the program loaded, 3 when a
   program was loaded. */
uint8_t dos_statement(uint8_t **tpp) {
    uint8_t *start = *tpp, w, r = 1, c = *start;
    uint16_t n;
    const char *f = "BCDEILOPRS";
    /* most statements are BASIC's: out at once, since BASIC asks for each */
    if (c >= 0x80) {
        if (c != T_RUN && c != T_LOAD && c != T_SAVE && c != T_OPEN && c != T_CLOSE) return 0;
    } else {
        while (*f && *f != c) f++;
        if (!*f) return 0;
    }
    W->tpp = tpp;
    W->buf = W->sec;
    w = word_at();
    if (w == 0xFF) return 0;
    /* the words with a name go on with a '"'; the others end the
       statement; DRIVE takes a number */
    if (w == W_DIR || w == W_STATUS || w == W_INIT ? !at_end()
        : w == W_DRIVE                             ? skip() == T_EQ || *TP == '('
                                                   : skip() != '"') {
        *tpp = start;
        return 0;
    }
    switch (w) {
    case W_DIR: dir_list(); break;
    case W_STATUS: status(); break;
    case W_INIT: init_disk(); break;
    case W_DRIVE:
        n = word_expr();
        if (n != 1 && n != 2) basic_fail(E_FC, 0);
        W->latch = n == 1 ? 0x10 : 0x80;
        break;
    case W_LOAD: r = load_program(3); break;
    case W_RUN: r = load_program(2); break;
    case W_SAVE:
        name_arg(W->name);
        file_save('T', RAMW(V_PROG_START), RAMW(V_PROG_END));
        break;
    case W_BLOAD: bload(); break;
    case W_BRUN:
        bload();
        dos_call(W->start);
        break;
    case W_BSAVE: bsave(); break;
    case W_ERA:
        name_arg(W->name);
        file_erase();
        break;
    case W_REN: rename(); break;
    case W_OPEN: open_file(); break;
    case W_CLOSE: close_file(); break;
    case W_PR: print_file(); break;
    case W_IN: input_file(); break;
    }
    dsk_off();
    return r;
}
