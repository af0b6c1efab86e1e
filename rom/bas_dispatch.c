/* The statement dispatch, and the statements that do not keep the
   program's flow (that is bas_stmt.c's). Its own file so that the image's
   layout tool has two smaller pieces to fit between the fixed routines. */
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
    cond = vtype ? slen != 0 : facc != 0;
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

void stmt_dispatch(void) {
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
    if (c == T_APOS) c = T_REM;
    /* from 0, so that sdcc makes a table of jumps, not a chain of tests */
    switch ((uint8_t)(c - T_END)) {
    case T_LET - T_END: let(); break;
    case T_PRINT - T_END: do_print(); break;
    case T_LPRINT - T_END:
        RAM8(V_DEVICE) = 1;
        do_print();
        RAM8(V_DEVICE) = 0;
        break;
    case T_IF - T_END: do_if(); break;
    case T_GOTO - T_END: do_goto(line_number()); break;
    case T_GOSUB - T_END: {
        uint16_t n = line_number();
        do_gosub(n);
        break;
    }
    case T_RETURN - T_END: do_return(); break;
    case T_FOR - T_END: do_for(); break;
    case T_NEXT - T_END: do_next(); break;
    case T_ON - T_END: do_on(); break;
    case T_END - T_END:
        cont_tp = tp;
        cont_line = cur_line;
        bas_end();
        break;
    case T_STOP - T_END:
        stmt_tp = tp;
        bas_error(E_BREAK);
        break;
    case T_CONT - T_END:
        if (!cont_tp) bas_error(E_CN);
        tp = cont_tp;
        cur_line = cont_line;
        jumped = 1;
        break;
    case T_REM - T_END:
    case T_ELSE - T_END: skip_line(); break;
    case T_DATA - T_END: skip_statement(); break;
    case T_INPUT - T_END: do_input(); break;
    case T_READ - T_END: do_read(); break;
    case T_RESTORE - T_END: data_ptr = 0; break;
    case T_DIM - T_END:
        for (;;) {
            dim_mode = 1;
            var_ref(1);
            dim_mode = 0;
            if (skip_sp() != ',') break;
            tp++;
        }
        break;
    case T_CLS - T_END: /* CLS0: a number after CLS is taken and passed over */
        if (!at_end()) byte_expr();
        con_cls();
        break;
    case T_POKE - T_END: {
        uint16_t a = word_expr();
        expect(',');
        IO8(a) = byte_expr();
        break;
    }
    case T_NEW - T_END:
        prog_new();
        run_reset();
        bas_end();
        break;
    case T_CLEAR - T_END:
        if (!at_end()) int_expr();
        run_reset();
        break;
    case T_RUN - T_END:
        run_reset();
        if (is_num_start())
            do_goto(line_number());
        else
            run_from(prog_start());
        break;
    case T_LIST - T_END: do_list(); break;
    case T_DELETE - T_END: do_delete(); break;
    case T_DEF - T_END: do_def(); break;
    case T_RESUME - T_END: do_resume(); break;
    case T_AUTO - T_END: do_auto(); break;
    case T_LLIST - T_END:
        RAM8(V_DEVICE) = 1;
        do_list();
        RAM8(V_DEVICE) = 0;
        break;
    case T_RANDOM - T_END: rnd_seed(); break;
    case T_MODE - T_END: gfx_mode(byte_expr()); break;
    case T_COLOR - T_END: /* COLOR ,n leaves the colour as it is */
        x = 0;
        if (skip_sp() != ',') x = byte_expr();
        y = 0xFF;
        if (skip_sp() == ',') {
            tp++;
            y = byte_expr();
        }
        gfx_color(x, y);
        break;
    case T_SET - T_END:
    case T_RESET - T_END:
        xy_args(&x, &y);
        gfx_plot(x, y, c == T_SET);
        break;
    case T_SOUND - T_END: /* notes one after the other: SOUND p,d;p,d */
        do {
            x = byte_expr();
            expect(',');
            sound_note(x, byte_expr());
        } while (skip_sp() == ';' && ++tp);
        break;
    case T_OUT - T_END:
        x = byte_expr();
        expect(',');
        io_out(x, byte_expr());
        break;
    case T_CSAVE - T_END:
        name_arg();
        tape_save();
        break;
    case T_CLOAD - T_END:
    case T_CRUN - T_END:
    case T_VERIFY - T_END: do_cload(c); break;
    case T_DEFINT - T_END:
    case T_DEFSNG - T_END:
    case T_DEFDBL - T_END: def_letters(0); break;
    default: bas_error(E_SN);
    }
}
