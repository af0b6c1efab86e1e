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
uint8_t *cont_tp;
uint16_t cont_line;
uint8_t *data_ptr;
uint8_t *ctl_sp; /* for_next.s too */
uint8_t *stmt_tp;
uint8_t jumped;
/* ON ERROR GOTO: the handler's line (0: none), whether it is running,
   and the statement that failed, for RESUME. */
uint16_t trap_line;
uint8_t trap_state;            /* 1 the handler runs, 2 it is about to */
static uint8_t *resume_tp;     /* in line err_line */
uint16_t auto_line, auto_step; /* the next AUTO line, 0 when off */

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
    /* loaders' hooks: an error or BREAK stops BASIC, its code here */
    RAM8(V_HOOK_CODE) = code;
    usr_call(V_HOOK_C);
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
            const char *m = messages + code * 2;
            out_char(m[0]);
            out_char(m[1]);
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
void bas_end(void) {
    cur_line = DIRECT;
    longjmp(err_jmp, 1);
}

/* ---- helpers ---- */

uint8_t at_end(void) {
    uint8_t c = skip_sp();
    return c == 0 || c == ':' || c == T_ELSE;
}

/* Moves tp to the end of the statement (':' outside strings, or NUL). */
void skip_statement(void) {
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

void skip_line(void) {
    while (*tp) tp++;
}

void run_from(uint8_t *line) {
    if (!RD16(line)) bas_end();
    cur_line = RD16(line + 2);
    tp = line + 4;
    jumped = 1;
}

void do_goto(uint16_t n) {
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

void run_reset(void) {
    vars_clear();
    memset(PTR(V_DEFTYPE), 0, 26);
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

/* FOR and NEXT: the ROM runs for_next.s */
#ifdef TARN_HOST
void do_for(void) {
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

void do_next(void) {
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

#endif

void do_gosub(uint16_t n) {
    uint8_t *p = ctl_push('G', SUB_SIZE);
    RD16(p + 1) = ADDR(tp);
    RD16(p + 3) = cur_line;
    do_goto(n);
}

void do_return(void) {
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
void do_resume(void) {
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

static void run(void) {
    for (;;) {
        uint8_t c;
        if (key_break()) {
            stmt_tp = tp;
            bas_error(E_BREAK);
        }
        str_idle();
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
        stmt_dispatch();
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

/* The line at text, as typed: the input buffer, or (0x36E9) text of a
   program's own, whose tokens the tokenizer passes over; with no text,
   on from tp (CLEAR n has moved the stack). */
uint8_t bas_command(uint8_t *text) {
    static uint8_t r;
    r = 1;
    err_ready = 1;
    if (!setjmp(err_jmp)) {
        if (text) {
            cur_line = DIRECT;
            tp = text;
            r = command();
        } else {
            run();
            r = !auto_line;
        }
    } else if (trap_state == 2) { /* on at the error handler */
        trap_state = 1;
        do_goto(trap_line);
        run();
    }
    err_ready = 0;
    RAM8(V_DEVICE) = 0;
    return r;
}
