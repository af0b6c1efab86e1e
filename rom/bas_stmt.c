/* Statements, the program run loop, errors and the command line. */
#include <setjmp.h>
#include <string.h>

#include "basic.h"

#define DIRECT 0xFFFF

uint16_t cur_line;
static jmp_buf err_jmp;
static uint8_t *cont_tp;
static uint16_t cont_line;
static uint8_t *data_ptr;
static uint8_t *ctl_sp;
static uint8_t *stmt_tp;
static uint8_t jumped;
static uint8_t prn_col;

/* Loop and subroutine records on the control stack, newest lowest:
   FOR: 'F', variable, text after the FOR, line, limit, step (11 bytes);
   GOSUB: 'G', text after the GOSUB, line (5 bytes). */
#define FOR_SIZE 11
#define SUB_SIZE 5

/* Two-letter error codes, in error-number order. */
static const char messages[] = "NFSNRGODFCOVOMULBSDD/0IDTMOSLSCNTP";

/* ---- output through the current device ---- */

void out_char(uint8_t c) {
    if (RAM8(V_DEVICE) == 1) {
        if (prn_putc(c)) {
            RAM8(V_DEVICE) = 0;
            bas_error(E_BREAK);
        }
        prn_col = c == 0x0D ? 0 : prn_col + 1;
        if (c == 0x0D && prn_putc(0x0A)) {
            RAM8(V_DEVICE) = 0;
            bas_error(E_BREAK);
        }
    } else {
        con_putc(c);
    }
}

void out_str(const char *s) {
    while (*s) out_char((uint8_t)*s++);
}

void out_num(uint16_t n) {
    char b[6];
    uint8_t i = 5;
    b[5] = 0;
    do {
        b[--i] = '0' + n % 10;
        n /= 10;
    } while (n);
    out_str(b + i);
}

void out_crlf(void) {
    out_char(0x0D);
}

static uint8_t out_column(void) {
    return RAM8(V_DEVICE) == 1 ? prn_col : con_column();
}

static void fresh_line(void) {
    if (out_column()) out_crlf();
}

/* ---- errors ---- */

void bas_error(uint8_t code) {
    RAM8(V_DEVICE) = 0;
    fresh_line();
    if (code == E_BREAK) {
        out_str("BREAK");
        if (cur_line != DIRECT) {
            cont_tp = stmt_tp;
            cont_line = cur_line;
        }
    } else {
        out_char('?');
        out_char(messages[code * 2]);
        out_char(messages[code * 2 + 1]);
        out_str(" ERROR");
        cont_tp = 0;
    }
    if (cur_line != DIRECT) {
        out_str(" IN ");
        out_num(cur_line);
    }
    out_crlf();
    cur_line = DIRECT;
    longjmp(err_jmp, 1);
}

/* Ends the running program quietly (END, NEW, end of the program). */
static void bas_end(void) {
    cur_line = DIRECT;
    longjmp(err_jmp, 1);
}

/* ---- helpers ---- */

static uint8_t at_end(void) {
    uint8_t c = skip_sp();
    return c == 0 || c == ':' || c == T_ELSE;
}

/* Moves tp to the end of the statement (':' outside strings, or NUL). */
static void skip_statement(void) {
    uint8_t q = 0;
    while (*tp && (q || *tp != ':')) {
        if (*tp == '"') q ^= 1;
        tp++;
    }
}

static uint8_t is_num_start(void) {
    uint8_t c = skip_sp();
    return c >= '0' && c <= '9';
}

static void skip_line(void) {
    while (*tp) tp++;
}

static void run_from(uint8_t *line) {
    if (!RD16(line)) bas_end();
    cur_line = RD16(line + 2);
    tp = line + 4;
    jumped = 1;
}

static void do_goto(uint16_t n) {
    uint8_t exact;
    uint8_t *p = line_find(n, &exact);
    if (!exact) bas_error(E_UL);
    run_from(p);
}

static void ctl_reset(void) {
    ctl_sp = PTR(CTL_TOP);
}

/* Makes room for a record of the given size and fills in its kind,
   the text pointer and the line after the two given words. */
static uint8_t *ctl_push(uint8_t kind, uint8_t size) {
    uint8_t *p;
    if (ctl_sp - size < PTR(CTL_BOTTOM)) bas_error(E_OM);
    p = ctl_sp -= size;
    p[0] = kind;
    return p;
}

static void run_reset(void) {
    vars_clear();
    ctl_reset();
    data_ptr = 0;
    cont_tp = 0;
    str_ptr = PTR(RAMW(V_MEM_TOP));
    str_temp = 0;
}

/* ---- statements ---- */

static void let(void) {
    uint8_t *v = var_ref(1);
    uint8_t t = vtype;
    expect(T_EQ);
    expr();
    if (vtype != t) bas_error(E_TM);
    if (t)
        str_assign(v);
    else
        RD16(v) = facc;
}

static void do_print(void) {
    uint8_t nl = 1, c;
    char buf[8];
    while (!at_end()) {
        c = *tp;
        nl = 0;
        if (c == ';') {
            tp++;
            continue;
        }
        if (c == ',') {
            tp++;
            c = out_column() < 16 ? 16 : 32;
            if (c == 32)
                out_crlf();
            else
                while (out_column() < c) out_char(' ');
            continue;
        }
        nl = 1;
        if (c == T_TAB) {
            tp++;
            c = byte_expr();
            expect(')');
            while (out_column() < c && out_column() < 31) out_char(' ');
            continue;
        }
        expr();
        if (vtype) {
            uint8_t i;
            for (i = 0; i < slen; i++) out_char(sptr[i]);
        } else {
            num_format(facc, buf);
            out_str(buf);
            out_char(' ');
        }
    }
    if (nl) out_crlf();
}

static void do_if(void) {
    uint8_t c, cond;
    expr();
    cond = vtype ? slen != 0 : facc != 0;
    c = skip_sp();
    if (c == T_THEN)
        tp++;
    else if (c != T_GOTO)
        bas_error(E_SN);
    if (!cond) {
        uint8_t q = 0;
        while (*tp && (q || *tp != T_ELSE)) {
            if (*tp == '"') q ^= 1;
            tp++;
        }
        if (!*tp) return;
        tp++;
    }
    if (is_num_start()) {
        do_goto(line_number());
    } else {
        jumped = 1; /* go on with the statement after THEN or ELSE */
    }
}

static void do_for(void) {
    uint8_t *v = var_ref(1);
    uint8_t *p;
    num_t limit, step = 1;
    if (vtype) bas_error(E_TM);
    expect(T_EQ);
    RD16(v) = num_expr();
    expect(T_TO);
    limit = num_expr();
    if (skip_sp() == T_STEP) {
        tp++;
        step = num_expr();
    }
    /* a FOR on a variable already looping replaces that loop */
    for (p = ctl_sp; p < PTR(CTL_TOP) && *p == 'F'; p += FOR_SIZE) {
        if (RD16(p + 1) == ADDR(v)) {
            ctl_sp = p + FOR_SIZE;
            break;
        }
    }
    p = ctl_push('F', FOR_SIZE);
    RD16(p + 1) = ADDR(v);
    RD16(p + 3) = ADDR(tp);
    RD16(p + 5) = cur_line;
    RD16(p + 7) = limit;
    RD16(p + 9) = step;
}

static void do_next(void) {
    for (;;) {
        uint16_t var = 0;
        uint8_t *p;
        num_t v, step;
        if (!at_end()) var = ADDR(var_ref(1));
        for (;;) {
            p = ctl_sp;
            if (p >= PTR(CTL_TOP) || *p != 'F') bas_error(E_NF);
            if (!var || RD16(p + 1) == var) break;
            ctl_sp += FOR_SIZE;
        }
        v = RD16(PTR(RD16(p + 1)));
        step = RD16(p + 9);
        /* stop rather than wrap round at the ends of the number range */
        if (step >= 0 ? v <= (num_t)(32767 - step) : v >= (num_t)(-32768 - step)) {
            v += step;
            RD16(PTR(RD16(p + 1))) = v;
            if (step >= 0 ? v <= (num_t)RD16(p + 7) : v >= (num_t)RD16(p + 7)) {
                tp = PTR(RD16(p + 3));
                cur_line = RD16(p + 5);
                jumped = 1;
                return;
            }
        }
        ctl_sp += FOR_SIZE;
        if (skip_sp() != ',') return;
        tp++;
    }
}

static void do_gosub(uint16_t n) {
    uint8_t *p = ctl_push('G', SUB_SIZE);
    RD16(p + 1) = ADDR(tp);
    RD16(p + 3) = cur_line;
    do_goto(n);
}

static void do_return(void) {
    uint8_t *p;
    for (;;) {
        p = ctl_sp;
        if (p >= PTR(CTL_TOP)) bas_error(E_RG);
        if (*p == 'G') break;
        ctl_sp += FOR_SIZE;
    }
    tp = PTR(RD16(p + 1));
    cur_line = RD16(p + 3);
    ctl_sp += SUB_SIZE;
    jumped = 1;
}

static void do_on(void) {
    uint8_t n = byte_expr(), c = skip_sp();
    if (c != T_GOTO && c != T_GOSUB) bas_error(E_SN);
    tp++;
    for (;;) {
        uint16_t line = line_number();
        if (!--n) {
            skip_statement();
            if (c == T_GOSUB)
                do_gosub(line);
            else
                do_goto(line);
            return;
        }
        if (skip_sp() != ',') return;
        tp++;
    }
}

/* Next DATA item: data_ptr ends up on its first character. */
static void data_next(void) {
    uint8_t *p = data_ptr, q = 0;
    if (p && *p == ',') {
        data_ptr++;
        return;
    }
    if (!p) {
        p = prog_start();
        goto line_start;
    }
    for (;;) {
        uint8_t c = *p;
        if (c == 0) {
            p++;
        line_start:
            if (!RD16(p)) bas_error(E_OD);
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

/* Reads one item from p into the variable v (vtype set); returns the
   position after it, or 0 when a number was expected and not found. */
static uint8_t *read_item(uint8_t *v, uint8_t *p) {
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
            slen = (uint8_t)(p - s);
            while (slen && s[slen - 1] == ' ') slen--;
        }
        sptr = s;
        str_assign(v);
    } else {
        num_t f;
        uint8_t n = num_parse(p, &f);
        if (!n) return 0;
        RD16(v) = f;
        p += n;
    }
    while (*p == ' ') p++;
    return p;
}

static void do_read(void) {
    for (;;) {
        uint8_t *v = var_ref(1), *p;
        if (!data_ptr || *data_ptr == ',' || *data_ptr == ':' || *data_ptr == 0) data_next();
        p = read_item(v, data_ptr);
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

static void do_input(void) {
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
                read_input_line("?? ");
                p = PTR(INPUT_BUF);
            }
        }
    }
}

static void do_list(void) {
    uint16_t from = 0, to = 0xFFFF;
    uint8_t exact, *p;
    if (is_num_start()) from = to = line_number();
    if (skip_sp() == T_MINUS) {
        tp++;
        to = is_num_start() ? line_number() : 0xFFFF;
    }
    p = line_find(from, &exact);
    while (RD16(p) && (uint16_t)(RD16(p + 2)) <= to) {
        if (key_break()) break;
        tok_list_line(p);
        out_crlf();
        p = PTR(RD16(p));
    }
}

static void xy_args(uint8_t *x, uint8_t *y) {
    expect('(');
    *x = byte_expr();
    expect(',');
    *y = byte_expr();
    expect(')');
    if (*x > 127 || *y > 63) bas_error(E_FC);
}

static void name_arg(uint8_t *name) {
    memset(name, ' ', 16);
    if (!at_end()) {
        str_expr();
        memcpy(name, sptr, slen > 16 ? 16 : slen);
    }
}

static void do_csave(void) {
    uint8_t name[16];
    uint8_t *s = prog_start();
    name_arg(name);
    if (tape_save(name, s, RAMW(V_PROG_END) - ADDR(s))) bas_error(E_BREAK);
}

static void do_cload(void) {
    uint8_t name[16], r;
    uint16_t len;
    uint8_t *s = prog_start();
    name_arg(name);
    prog_new();
    r = tape_load(name, s, RAMW(V_STR_START) - STACK_RESERVE - ADDR(s), &len);
    if (r == 1) bas_error(E_BREAK);
    if (r) {
        prog_new();
        bas_error(E_TP);
    }
    RAMW(V_PROG_END) = ADDR(s) + len;
    prog_relink();
    run_reset();
    bas_end();
}

static void statement(void) {
    uint8_t c = *tp, x, y;
    if (c < 0x80) {
        let();
        return;
    }
    tp++;
    switch (c) {
    case T_LET: let(); break;
    case T_PRINT: do_print(); break;
    case T_LPRINT:
        RAM8(V_DEVICE) = 1;
        do_print();
        RAM8(V_DEVICE) = 0;
        break;
    case T_IF: do_if(); break;
    case T_GOTO: do_goto(line_number()); break;
    case T_GOSUB: {
        uint16_t n = line_number();
        do_gosub(n);
        break;
    }
    case T_RETURN: do_return(); break;
    case T_FOR: do_for(); break;
    case T_NEXT: do_next(); break;
    case T_ON: do_on(); break;
    case T_END:
        cont_tp = tp;
        cont_line = cur_line;
        bas_end();
        break;
    case T_STOP:
        stmt_tp = tp;
        bas_error(E_BREAK);
        break;
    case T_CONT:
        if (!cont_tp) bas_error(E_CN);
        tp = cont_tp;
        cur_line = cont_line;
        jumped = 1;
        break;
    case T_REM:
    case T_APOS:
    case T_ELSE: skip_line(); break;
    case T_DATA: skip_statement(); break;
    case T_INPUT: do_input(); break;
    case T_READ: do_read(); break;
    case T_RESTORE: data_ptr = 0; break;
    case T_DIM:
        for (;;) {
            dim_mode = 1;
            var_ref(1);
            dim_mode = 0;
            if (skip_sp() != ',') break;
            tp++;
        }
        break;
    case T_CLS: con_cls(); break;
    case T_POKE: {
        uint16_t a = word_expr();
        expect(',');
        IO8(a) = byte_expr();
        break;
    }
    case T_NEW:
        prog_new();
        run_reset();
        bas_end();
        break;
    case T_CLEAR:
        if (!at_end()) int_expr();
        run_reset();
        break;
    case T_RUN:
        run_reset();
        if (is_num_start())
            do_goto(line_number());
        else
            run_from(prog_start());
        break;
    case T_LIST: do_list(); break;
    case T_LLIST:
        RAM8(V_DEVICE) = 1;
        do_list();
        RAM8(V_DEVICE) = 0;
        break;
    case T_RANDOM: rnd_seed(); break;
    case T_MODE: gfx_mode(byte_expr()); break;
    case T_COLOR:
        x = byte_expr();
        y = 0xFF;
        if (skip_sp() == ',') {
            tp++;
            y = byte_expr();
        }
        gfx_color(x, y);
        break;
    case T_SET:
    case T_RESET:
        xy_args(&x, &y);
        gfx_plot(x, y, c == T_SET);
        break;
    case T_SOUND:
        x = byte_expr();
        expect(',');
        y = byte_expr();
        sound_note(x, y);
        break;
    case T_OUT:
        x = byte_expr();
        expect(',');
        io_out(x, byte_expr());
        break;
    case T_CSAVE: do_csave(); break;
    case T_CLOAD: do_cload(); break;
    default: bas_error(E_SN);
    }
}

static void run(void) {
    for (;;) {
        uint8_t c;
        if (key_break()) {
            stmt_tp = tp;
            bas_error(E_BREAK);
        }
        if (ADDR(str_ptr) - RAMW(V_STR_START) < 80) str_gc();
        str_temp = 0;
        c = skip_sp();
        if (c == ':') {
            tp++;
            continue;
        }
        if (c == 0) {
            if (cur_line == DIRECT) return;
            run_from(tp + 1);
            continue;
        }
        stmt_tp = tp;
        jumped = 0;
        statement();
        if (!jumped && !at_end()) bas_error(E_SN);
    }
}

void bas_reset_state(void) {
    RAM8(V_DEVICE) = 0;
    cur_line = DIRECT;
    prn_col = 0;
    run_reset();
}

/* Handles the line in the input buffer: a numbered line is stored, any
   other is run at once. Returns 1 when "READY" should follow. */
uint8_t bas_command(void) {
    uint8_t *p;
    uint16_t n;
    cur_line = DIRECT;
    if (setjmp(err_jmp)) {
        RAM8(V_DEVICE) = 0;
        return 1;
    }
    tp = PTR(INPUT_BUF);
    if (!skip_sp()) return 0;
    if (is_num_start() && *tp != '.') {
        n = line_number();
        if (*tp == ' ') tp++;
        p = tp;
        line_store(n, p, tok_crunch(p));
        run_reset();
        return 0;
    }
    tok_crunch(tp);
    run();
    return 1;
}
