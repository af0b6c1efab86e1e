/* The statement dispatch, a table of the statements' functions, and the
   statements that have none elsewhere (the program's flow is
   bas_stmt.c's; GOTO, RUN and the like here only call it). Its own file
   so that the image's layout tool has two smaller pieces to fit between
   the fixed routines. */
#include <string.h>

#include "basic.h"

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
    cond = vtype ? slen != 0 : NUM_EXP(&facc) != 0; /* exponent 0: the number 0 */
    /* THEN, a comma or nothing before the statement or line; GOTO
       stays to be run */
    c = skip_sp();
    if (c == T_THEN || c == ',') tp++;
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
        /* off inside the handler: stop with the error being handled */
        if (!trap_line && trap_state == 1) {
            cur_line = err_line;
            bas_error(err_num - 1);
        }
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
static void do_cload(void) {
    uint8_t r, c = tp[-1];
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

/* DEFSTR (str 1), DEFINT, DEFSNG and DEFDBL (0): letters and ranges of
   them (A-C), the names that start with one strings or numbers. Every
   number here is single precision. The ROM runs deftype.s. */
void def_letters(uint8_t str);
#ifdef TARN_HOST
void def_letters(uint8_t str) {
    uint8_t a, b;
    do {
        b = a = skip_sp();
        tp++;
        if (skip_sp() == T_MINUS) {
            tp++;
            b = skip_sp();
            tp++;
        }
        if ((uint8_t)(a - 'A') > 25 || b < a || b > 'Z') bas_error(E_SN);
        do RAM8(V_DEFTYPE - 'A' + a) = str;
        while (a++ != b);
    } while (skip_sp() == ',' && ++tp);
}
#endif

/* DEF FN name(parameter) = expression: remembers where the definition
   is; FN evaluates it from there (bas_expr.c). DEFSTR is DEF and the
   letters STR. */
static void do_def(void) {
    uint8_t *f;
    if (skip_sp() == 'S' && tp[1] == 'T' && tp[2] == 'R') {
        tp += 3;
        def_letters(1);
        return;
    }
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

/* The statements that are not functions of their own elsewhere. */
static void st_sn(void) {
    bas_error(E_SN);
}

static void st_lprint(void) {
    RAM8(V_DEVICE) = 1;
    do_print();
    RAM8(V_DEVICE) = 0;
}

static void st_llist(void) {
    RAM8(V_DEVICE) = 1;
    do_list();
    RAM8(V_DEVICE) = 0;
}

static void st_goto(void) {
    do_goto(line_number());
}

static void st_gosub(void) {
    do_gosub(line_number());
}

static void st_end(void) {
    cont_tp = tp;
    cont_line = cur_line;
    bas_end();
}

static void st_stop(void) {
    stmt_tp = tp;
    bas_error(E_BREAK);
}

static void st_cont(void) {
    if (!cont_tp) bas_error(E_CN);
    tp = cont_tp;
    cur_line = cont_line;
    jumped = 1;
}

static void st_restore(void) {
    data_ptr = 0;
}

static void st_dim(void) {
    for (;;) {
        dim_mode = 1;
        var_ref(1);
        dim_mode = 0;
        if (skip_sp() != ',') break;
        tp++;
    }
}

static void st_cls(void) { /* CLS0: a number after CLS is taken and passed over */
    if (!at_end()) byte_expr();
    con_cls();
}

static void st_poke(void) {
    uint16_t a = word_expr();
    expect(',');
    IO8(a) = byte_expr();
}

static void st_new(void) {
    prog_new();
    run_reset();
    bas_end();
}

/* CLEAR n: n bytes of string space below the top of memory, kept over
   RUN; ?OM when the program, its variables and the stack would not fit
   below them. The stack moves down with the space's start. */
static void st_clear(void) {
    uint16_t n;
    if (!at_end()) {
        num_expr();
        if (NUM_HI(&facc) & 0x80) bas_error(E_FC);
        n = fp_word();
        if (n > RAMW(V_MEM_TOP) - RAMW(V_PROG_END) - (STACK_RESERVE + 64)) bas_error(E_OM);
        RAMW(V_STR_START) = RAMW(V_MEM_TOP) - n;
        run_reset();
#ifndef TARN_HOST
        clear_stack(); /* on with the program, from a stack at the new start */
#endif
        return;
    }
    run_reset();
}

static void st_run(void) {
    run_reset();
    if (is_num_start())
        do_goto(line_number());
    else
        run_from(prog_start());
}

static void st_mode(void) {
    gfx_mode(byte_expr());
}

static void st_color(void) { /* COLOR ,n leaves the colour as it is */
    uint8_t x = 0, y = 0xFF;
    if (skip_sp() != ',') x = byte_expr();
    if (skip_sp() == ',') {
        tp++;
        y = byte_expr();
    }
    gfx_color(x, y);
}

static void st_set(void) { /* SET and RESET */
    uint8_t x, y, on = tp[-1] == T_SET;
    expect('(');
    x = byte_expr();
    expect(',');
    y = byte_expr();
    expect(')');
    if (x > 127 || y > 63) bas_error(E_FC);
    gfx_plot(x, y, on);
}

static void st_sound(void) { /* notes one after the other: SOUND p,d;p,d */
    uint8_t x;
    do {
        x = byte_expr();
        expect(',');
        sound_note(x, byte_expr());
    } while (skip_sp() == ';' && ++tp);
}

static void st_out(void) {
    uint8_t x = byte_expr();
    expect(',');
    io_out(x, byte_expr());
}

static void st_csave(void) {
    name_arg();
    tape_save();
}

static void st_deftype(void) { /* DEFINT, DEFSNG, DEFDBL */
    def_letters(0);
}

/* The statements from T_END to T_NEW, in token order: a table of
   addresses is smaller than a switch's table of jumps and calls. */
static void (*const stmt_table[])(void) = {
    st_end,         do_for,     st_set,     st_set,     st_cls,   st_sn,     rnd_seed,  do_next,
    skip_statement, do_input,   st_dim,     do_read,    let,      st_goto,   st_run,    do_if,
    st_restore,     st_gosub,   do_return,  skip_line,  st_stop,  skip_line, st_sn,     st_color,
    do_cload,       st_deftype, st_deftype, st_deftype, do_cload, st_mode,   st_sound,  do_resume,
    st_out,         do_on,      st_sn,      st_sn,      st_sn,    st_sn,     st_sn,     st_sn,
    st_sn,          st_sn,      st_sn,      st_sn,      st_sn,    st_sn,     st_sn,     st_lprint,
    do_def,         st_poke,    do_print,   st_cont,    do_list,  st_llist,  do_delete, do_auto,
    st_clear,       do_cload,   st_csave,   st_new,
};

void stmt_dispatch(void) {
    uint8_t c = *tp;
#ifndef TARN_HOST
    uint8_t x;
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
    if (c == T_APOS) c = T_REM;
    if (c > T_NEW) bas_error(E_SN);
    stmt_table[c - T_END]();
}
