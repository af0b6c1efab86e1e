/* Statements, the program run loop, errors and the command line. */
#include <setjmp.h>
#include <string.h>

#include "basic.h"

uint16_t cur_line;
uint8_t err_num;
uint16_t err_line;
const char *err_text;
static jmp_buf err_jmp;
static uint8_t err_ready; /* err_jmp is live: a command is running */
static uint8_t *cont_tp;
static uint16_t cont_line;
uint8_t *data_ptr;
static uint8_t *ctl_sp;
static uint8_t *stmt_tp;
static uint8_t jumped;
/* ON ERROR GOTO: the handler's line (0: none), whether it is running,
   and the statement that failed, for RESUME. */
static uint16_t trap_line;
static uint8_t trap_state;            /* 1 the handler runs, 2 it is about to */
static uint8_t *resume_tp;            /* in line err_line */
static uint16_t auto_line, auto_step; /* the next AUTO line, 0 when off */

/* Loop and subroutine records on the control stack, newest lowest:
   FOR: 'F', variable, text after the FOR, line, limit, step (15 bytes);
   GOSUB: 'G', text after the GOSUB, line (5 bytes). */
#define FOR_SIZE 15
#define SUB_SIZE 5

/* Two-letter error codes, in error-number order. */
static const char messages[] = "NFSNRGODFCOVOMULBSDD/0IDTMOSLSCNTPUFRW";

/* ---- errors ---- */

void bas_error(uint8_t code) {
    const char *text = err_text;
    err_text = 0;
    RAM8(V_DEVICE) = 0;
    if (code != E_BREAK) {
        err_num = code + 1;
        err_line = cur_line;
        /* a running program with a handler goes on there */
        if (trap_line && !trap_state && cur_line != DIRECT) {
            resume_tp = stmt_tp;
            trap_state = 2;
            longjmp(err_jmp, 1);
        }
    }
    trap_state = 0;
    auto_line = 0;
    fresh_line();
    if (code == E_BREAK) {
        out_str("BREAK");
        if (cur_line != DIRECT) {
            cont_tp = stmt_tp;
            cont_line = cur_line;
        }
    } else {
        out_char('?');
        if (text) {
            out_str(text);
        } else {
            out_char(messages[code * 2]);
            out_char(messages[code * 2 + 1]);
        }
        out_str(" ERROR");
        cont_tp = 0;
    }
    if (cur_line != DIRECT) {
        out_str(" IN ");
        out_num(cur_line);
    }
    out_crlf();
    cur_line = DIRECT;
    if (!err_ready) rom_warm(); /* an error outside BASIC, from machine code */
    longjmp(err_jmp, 1);
}

/* Ends the running program quietly (END, NEW, end of the program). */
static void bas_end(void) {
    cur_line = DIRECT;
    longjmp(err_jmp, 1);
}

/* ---- helpers ---- */

uint8_t at_end(void) {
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

uint8_t is_num_start(void) {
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
    err_num = 0;
    err_line = 0;
    trap_line = 0;
    trap_state = 0;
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
        fp_store((num_t *)v);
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
    static num_t limit;
    if (vtype) bas_error(E_TM);
    expect(T_EQ);
    num_expr();
    fp_store((num_t *)v);
    expect(T_TO);
    num_expr();
    fp_store(&limit);
    facc = NUM_ONE;
    if (skip_sp() == T_STEP) {
        tp++;
        num_expr();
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
    fp_store((num_t *)(p + 11)); /* the step */
    fp_load(&limit);
    fp_store((num_t *)(p + 7));
}

static void do_next(void) {
    for (;;) {
        uint16_t var = 0;
        uint8_t *p, *v;
        int8_t r;
        if (!at_end()) var = ADDR(var_ref(1));
        for (;;) {
            p = ctl_sp;
            if (p >= PTR(CTL_TOP) || *p != 'F') bas_error(E_NF);
            if (!var || RD16(p + 1) == var) break;
            ctl_sp += FOR_SIZE;
        }
        v = PTR(RD16(p + 1));
        fp_load((num_t *)v);
        fp_add((num_t *)(p + 11));
        fp_store((num_t *)v);
        /* on while the variable has not passed the limit */
        r = fp_cmp((num_t *)(p + 7));
        if (NUM_HI(p + 11) & 0x80) r = -r;
        if (r >= 0) {
            tp = PTR(RD16(p + 3));
            cur_line = RD16(p + 5);
            jumped = 1;
            return;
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

/* RESUME, RESUME NEXT or RESUME line, from an error handler. */
static void do_resume(void) {
    uint8_t next;
    if (trap_state != 1) bas_error(E_RW);
    trap_state = 0;
    if (is_num_start()) {
        do_goto(line_number());
        return;
    }
    next = skip_sp() == T_NEXT;
    tp = resume_tp;
    cur_line = err_line;
    jumped = 1;
    if (next) skip_statement();
}

/* AUTO [m][,n]: the lines typed next are numbered from m (10) in steps
   of n (10) until an empty line. */
static void do_auto(void) {
    auto_line = auto_step = 10;
    if (is_num_start()) auto_line = line_number();
    if (skip_sp() == ',') {
        tp++;
        auto_step = line_number();
    }
    if (!auto_step) bas_error(E_FC);
}

void auto_prompt(void) {
    if (auto_line) {
        out_num(auto_line);
        out_char(' ');
    }
}

static void do_on(void) {
    uint8_t n, c;
    if (skip_sp() == T_ERR) { /* ON ERROR GOTO: ERROR is ERR and OR */
        tp++;
        expect(T_OR);
        expect(T_GOTO);
        trap_line = line_number();
        return;
    }
    n = byte_expr();
    c = skip_sp();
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

static void xy_args(uint8_t *x, uint8_t *y) {
    expect('(');
    *x = byte_expr();
    expect(',');
    *y = byte_expr();
    expect(')');
    if (*x > 127 || *y > 63) bas_error(E_FC);
}

/* The name after CSAVE, CLOAD, CRUN or VERIFY into tape_name; empty
   when none is given. */
uint8_t tape_name[TAPE_NAME_MAX + 1];
static void name_arg(void) {
    uint8_t n = 0;
    if (!at_end()) {
        str_expr();
        n = slen;
        if (n > TAPE_NAME_MAX) n = TAPE_NAME_MAX;
        memcpy(tape_name, sptr, n);
    }
    tape_name[n] = 0;
}

/* CLOAD, CRUN and VERIFY. A BASIC program replaces the one in memory
   (gone when the load fails); CRUN runs it, or starts machine code at its
   start address. */
static void do_cload(uint8_t c) {
    uint8_t r;
    name_arg();
    fresh_line();
    r = tape_load(c == T_VERIFY);
    fresh_line();
    if (tape_type == TAPE_BASIC && c != T_VERIFY) {
        if (r)
            prog_new();
        else
            prog_relink();
        run_reset();
    }
    if (r) bas_error(r);
    if (c == T_CRUN) {
        if (tape_type == TAPE_CODE)
            usr_call(tape_start);
        else
            run_from(prog_start());
    }
    if (c == T_CLOAD) bas_end();
}

/* DELETE m, m-n, -n or m-: removes the lines in the range, ?FC when
   there are none; back to the prompt, as the program has changed. */
static void do_delete(void) {
    uint8_t *a, *b;
    if (at_end()) bas_error(E_FC);
    a = b = line_range();
    if (!at_end()) bas_error(E_SN);
    while (RD16(b) && RD16(b + 2) <= range_to) b = PTR(RD16(b));
    if (a == b) bas_error(E_FC);
    memmove(a, b, RAMW(V_PROG_END) - ADDR(b));
    prog_relink();
    run_reset();
    bas_end();
}

/* DEF FN name(parameter) = expression: remembers where the definition
   is; FN evaluates it from there (bas_expr.c). */
static void do_def(void) {
    uint8_t *f;
    if (cur_line == DIRECT) bas_error(E_ID);
    expect(T_FN);
    var_fn = 1;
    f = var_ref(1);
    RD16(f + 1) = ADDR(tp);
    /* the parameter is made here, so that FN never adds a variable (and
       moves the arrays) while a statement holds an element */
    expect('(');
    var_ref(1);
    skip_statement();
}

static void statement(void) {
    uint8_t c = *tp, x, y;
#ifndef TARN_HOST
    /* the DOS's words first: 1 done, 2 run the program it loaded, 3 a
       program was loaded */
    if (RAMW(V_DOS_STMT) && (x = ((uint8_t(*)(uint8_t **))RAMW(V_DOS_STMT))(&tp)) != 0) {
        if (x > 1) {
            run_reset();
            if (x == 3) bas_end();
            run_from(prog_start());
        }
        return;
    }
#endif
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
    case T_DELETE: do_delete(); break;
    case T_DEF: do_def(); break;
    case T_RESUME: do_resume(); break;
    case T_AUTO: do_auto(); break;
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
    case T_CSAVE:
        name_arg();
        tape_save();
        break;
    case T_CLOAD:
    case T_CRUN:
    case T_VERIFY: do_cload(c); break;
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
        expr_depth = 0;
        statement();
        if (!jumped && !at_end()) bas_error(E_SN);
    }
}

void bas_reset_state(void) {
    RAM8(V_DEVICE) = 0;
    auto_line = 0;
    cur_line = DIRECT;
    prn_col = 0;
    run_reset();
}

/* Handles the line in the input buffer: a numbered line is stored, any
   other is run at once. Returns 1 when "READY" should follow. */
static uint8_t command(void) {
    static uint16_t n;
    tp = PTR(INPUT_BUF);
    if (!skip_sp()) return auto_line = 0; /* an empty line also ends AUTO */
    if (auto_line) {                      /* the number was shown, the text typed */
        n = auto_line;
        auto_line = n > 65529u - auto_step ? 0 : n + auto_step;
    } else if (is_num_start()) {
        n = line_number();
        if (*tp == ' ') tp++;
    } else {
        tok_crunch(tp);
        run();
        return !auto_line;
    }
    line_store(n, tp, tok_crunch(tp));
    run_reset();
    return 0;
}

uint8_t bas_command(void) {
    static uint8_t r;
    r = 1;
    cur_line = DIRECT;
    err_ready = 1;
    if (!setjmp(err_jmp)) {
        r = command();
    } else if (trap_state == 2) { /* on at the error handler */
        trap_state = 1;
        do_goto(trap_line);
        run();
    }
    err_ready = 0;
    RAM8(V_DEVICE) = 0;
    return r;
}
