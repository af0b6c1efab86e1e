/* TARN free system ROM: shared declarations of the BASIC interpreter.
   The interpreter is plain C so that it builds both for the Z80 (sdcc) and
   natively for the unit tests; TARN_HOST selects the native build, where
   the machine's 64 KB are an ordinary array. */
#ifndef TARN_ROM_BASIC_H
#define TARN_ROM_BASIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* BASIC's numbers: single precision in 4 bytes (fp.s): the mantissa's
   low, middle and high byte, the sign in the top bit of the high one, then
   the exponent + 128. Exponent 0 is the number 0, all four bytes 0. */
typedef uint32_t num_t;
#define NUM_HI(p) (((uint8_t *)(p))[2])
#define NUM_EXP(p) (((uint8_t *)(p))[3])
#define NUM_ONE 0x81000000UL
#define NUM_MINUS_ONE 0x81800000UL

#ifdef TARN_HOST
extern uint8_t vz_mem[65536];
struct __attribute__((packed)) RomWord {
    uint16_t v;
};

#define PTR(a) (vz_mem + (uint16_t)(a))
#define ADDR(p) ((uint16_t)((p)-vz_mem))
#define RAM8(a) (vz_mem[(uint16_t)(a)])
#define RAMW(a) (((struct RomWord *)(vz_mem + (a)))->v)
#define IO8(a) (vz_mem[(uint16_t)(a)])
#define RD16(p) (((struct RomWord *)(p))->v)
#else
#define PTR(a) ((uint8_t *)(uint16_t)(a))
#define ADDR(p) ((uint16_t)(p))
#define RAM8(a) (*(uint8_t *)(a))
#define RAMW(a) (*(uint16_t *)(a))
#define IO8(a) (*(volatile uint8_t *)(a))
#define RD16(p) (*(uint16_t *)(p))
#endif

/* RAM variables that software for the machine relies on. */
#define V_CURSOR 0x7820
#define V_LATCH 0x783B
#define V_FLAGS 0x7839 /* bit 0 set by each frame interrupt */
#define V_COLOR 0x7846 /* the graphics colour less 1, times 16 */
#define V_COLUMN 0x78A6
#define V_HOOK 0x787D
#define V_USR_ADDR 0x788E
#define V_DEVICE 0x789C
#define V_STR_START 0x78A0
#define V_PROG_START 0x78A4
#define V_MEM_TOP 0x78B1
#define V_PROG_END 0x78F9
#define V_ARR_START 0x78FB
#define V_ARR_END 0x78FD
#define V_USR_VAL 0x7921
#define V_INPUT_IDX 0x79E8
/* A byte for each letter, 1 when DEFSTR made the names that start with
   it strings; cleared with the variables. Not used by the ROM before, nor
   known to be written by programs. */
#define V_DEFTYPE 0x7901
#define V_TICKS 0x78B3
#define INPUT_BUF 0x79E9
#define INPUT_MAX 64
#define CTL_BOTTOM 0x7A40 /* below it, after the input line, variables of the ROM */
#define CTL_TOP 0x7AE9
#define PROG_DEFAULT 0x7AE9
#define STACK_RESERVE 640
/* Hooks (JP or RET) that loaders for the machine write into. */
#define V_HOOK_A 0x79AC
#define V_HOOK_B 0x79B2
#define V_HOOK_C 0x79C1
#define V_HOOK_D 0x79C4
#define V_HOOK_CODE 0x78D5 /* set before the hook at 0x79C1 is called */
/* The sound tables in the ROM (start-up file). */
#define SOUND_UNITS 0x02CF
#define SOUND_CYCLES 0x0361
#define VIDEO 0x7000
#define LATCH 0x6800
/* The link to a DOS ROM at 0x4000 (rom/README.md, "The DOS link"): the
   DOS's statement handler (0: none), BASIC's services for the DOS, the
   DOS's work area (loaded into IY for USR), and the hook the DOS's
   initialisation returns through. */
#define V_DOS_STMT 0x79E2
#define V_DOS_SERV 0x79E4
#define V_DOS_WORK 0x79E6
#define V_DOS_INIT_RET V_HOOK_A
#define DOS_FREE_ROM 0x5446 /* in HL at the call of 0x4004: BASIC has the link */

/* Tokens (the machine's values). */
enum {
    T_END = 0x80,
    T_FOR,
    T_RESET,
    T_SET,
    T_CLS,
    T_CMD,
    T_RANDOM,
    T_NEXT,
    T_DATA,
    T_INPUT,
    T_DIM,
    T_READ,
    T_LET,
    T_GOTO,
    T_RUN,
    T_IF,
    T_RESTORE,
    T_GOSUB,
    T_RETURN,
    T_REM,
    T_STOP,
    T_ELSE,
    T_COPY,
    T_COLOR,
    T_VERIFY,
    T_DEFINT,
    T_DEFSNG,
    T_DEFDBL,
    T_CRUN,
    T_MODE,
    T_SOUND,
    T_RESUME,
    T_OUT,
    T_ON,
    T_OPEN,
    T_FIELD,
    T_GET,
    T_PUT,
    T_CLOSE,
    T_LOAD,
    T_MERGE,
    T_NAME,
    T_KILL,
    T_LSET,
    T_RSET,
    T_SAVE,
    T_SYSTEM,
    T_LPRINT,
    T_DEF,
    T_POKE,
    T_PRINT,
    T_CONT,
    T_LIST,
    T_LLIST,
    T_DELETE,
    T_AUTO,
    T_CLEAR,
    T_CLOAD,
    T_CSAVE,
    T_NEW,
    T_TAB,
    T_TO,
    T_FN,
    T_USING,
    T_VARPTR,
    T_USR,
    T_ERL,
    T_ERR,
    T_STRINGS,
    T_INSTR,
    T_POINT,
    T_TIMES,
    T_MEM,
    T_INKEYS,
    T_THEN,
    T_NOT,
    T_STEP,
    T_PLUS,
    T_MINUS,
    T_MUL,
    T_DIV,
    T_POW,
    T_AND,
    T_OR,
    T_GT,
    T_EQ,
    T_LT,
    T_SGN,
    T_INT,
    T_ABS,
    T_FRE,
    T_INP,
    T_POS,
    T_SQR,
    T_RND,
    T_LOG,
    T_EXP,
    T_COS,
    T_SIN,
    T_TAN,
    T_ATN,
    T_PEEK,
    T_CVI,
    T_CVS,
    T_CVD,
    T_EOF,
    T_LOC,
    T_LOF,
    T_MKIS,
    T_MKSS,
    T_MKDS,
    T_CINT,
    T_CSNG,
    T_CDBL,
    T_FIX,
    T_LEN,
    T_STRS,
    T_VAL,
    T_ASC,
    T_CHRS,
    T_LEFTS,
    T_RIGHTS,
    T_MIDS,
    T_APOS
};
#define T_LAST T_APOS

/* Error numbers: index into the message table. */
enum {
    E_NF = 0,
    E_SN,
    E_RG,
    E_OD,
    E_FC,
    E_OV,
    E_OM,
    E_UL,
    E_BS,
    E_DD,
    E_DZ,
    E_ID,
    E_TM,
    E_OS,
    E_LS,
    E_CN,
    E_TP, /* 16, also in tape.s */
    E_UF,
    E_RW,
    E_BREAK /* 19, also in tape.s */
};

#define is_letter(c) ((c) >= 'A' && (c) <= 'Z')
#define is_digit(c) ((c) >= '0' && (c) <= '9')

/* bas_token.c */
uint8_t tok_crunch(uint8_t *buf);
void tok_list_line(uint8_t *line);
extern const char keywords[]; /* bit 7 ends each one */
const char *tok_keyword(uint8_t token);

/* bas_lines.c */
uint8_t *line_find(uint16_t number, uint8_t *exact);
void line_store(uint16_t number, uint8_t *text, uint8_t len);
void prog_new(void);
void prog_relink(void);
void vars_clear(void);
uint8_t *prog_start(void);

/* bas_expr.c, bas_util.c, bas_vars.c; reading and printing numbers in fp.s */
extern uint8_t *tp;
extern uint8_t vtype; /* 0 number, 1 string */
extern num_t facc;
extern uint8_t slen;
extern uint8_t *sptr;
uint8_t skip_sp(void);
void expect(uint8_t c);
void expr(void);
extern uint8_t expr_depth;
void num_expr(void); /* into facc */
int16_t int_expr(void);
uint16_t word_expr(void);
uint8_t byte_expr(void);
uint8_t fp_byte(void);
void str_expr(void);
void str_check(void); /* ?TM unless the value is a string */
uint8_t *var_ref(uint8_t create);
extern uint8_t dim_mode;
extern uint8_t var_fn;
extern const uint8_t var_zero[4]; /* what var_ref gives for a missing variable */
extern uint8_t *str_ptr;
extern uint8_t *str_temp;
/* A string that C holds while it works out more of an expression, which
   may collect the string space and move it: str_hold puts the string
   value into r and links r into the chain the collection updates, and
   str_drop unlinks the newest one. The chain starts afresh with each
   statement. (In the ROM the string value and the chain's start lie
   together as the chain's first link, str_gc.s.) */
struct
#ifdef TARN_HOST
    __attribute__((packed)) /* laid out as a variable's value, as in the ROM */
#endif
    StrRoot {
    uint8_t len;
    uint16_t addr;
    struct StrRoot *next;
};
extern struct StrRoot *str_roots;
void str_hold(struct StrRoot *r);
void str_drop(void);
/* r holds the left side of +, the string value is its right side: the
   value becomes the two together and r is unlinked; ?LS beyond 255. */
void str_cat(struct StrRoot *r);
uint8_t *str_alloc(uint8_t len); /* collects when it must; ?OS when it still does not fit */
void str_gc(void);
/* Between statements: no strings held, no string value, no temporary
   string; the collection when fewer than 256 bytes are free (it also
   runs when an allocation does not fit, but here it has the fewest
   strings to visit). */
void str_idle(void);
void str_assign(uint8_t *desc);
uint8_t num_parse(uint8_t *p);
void num_format(char *out); /* facc, which is lost; 13 bytes at most */
uint16_t line_number(void);
void rnd_seed(void);
/* bas_expr.c and bas_func.c, between them */
void num_check(void);
void word_value(uint16_t v);
void expr_function(uint8_t t);
void expr_fn_call(void);

/* The arithmetic (fp.s; natively fp_host.c). Results go to facc; a
   result too large stops with ?OV, a division by 0 with ?/0. */
void fp_add(const num_t *p);   /* facc = *p + facc */
void fp_sub(const num_t *p);   /* facc = *p - facc */
void fp_mul(const num_t *p);   /* facc = *p * facc */
void fp_div(const num_t *p);   /* facc = *p / facc */
void fp_divr(const num_t *p);  /* facc = facc / *p */
int8_t fp_cmp(const num_t *p); /* sign of *p - facc */
void fp_neg(void);
void fp_load(const num_t *p); /* facc = *p */
void fp_store(num_t *p);      /* *p = facc */
void fp_from_int(int16_t v);
void fp_from_word(uint16_t v);
uint16_t fp_word(void);    /* toward zero, -65535 to 65535 as 16 bits, else ?FC */
void fp_int(void);         /* down to a whole number */
void fp_fix(void);         /* toward zero */
void fp_digit(uint8_t d);  /* facc = facc * 10 + d */
void fp_scale10(int8_t e); /* facc = facc * 10 ^ e */
/* The six significant digits of |facc| (not 0) rounded, as characters;
   returns E with |facc| = 0.dddddd * 10 ^ E. The first is ':' when the
   value rounded up to 1000000. facc is lost. */
int8_t fp_digits(char *d);

/* Functions (fp.s; natively fp_math_host.c). */
void fp_sqr(void);
void fp_pow(const num_t *base); /* facc = *base ^ facc */
void fp_log(void);
void fp_exp(void);
void fp_sin(void);
void fp_cos(void);
void fp_tan(void);
void fp_atn(void);

/* bas_stmt.c, bas_io.c */
extern uint16_t cur_line;
/* The last error: its number (1 + the error code) and its line
   (65535 when typed directly); 0 and 0 after RUN, CLEAR, NEW or a
   changed line, as the variables. */
extern uint8_t err_num;
extern uint16_t err_line;
uint8_t bas_command(uint8_t *text);
void auto_prompt(void); /* the next AUTO line number, before a line is typed */
void bas_reset_state(void);
void bas_error(uint8_t code);
extern const char *err_text; /* a DOS error's message, in place of the code */
extern const void *const dos_services[];
uint8_t *read_item(uint8_t *v, uint8_t *p);
void out_char(uint8_t c);
void out_str(const char *s);
void out_num(uint16_t n);
void out_crlf(void);
uint8_t out_column(void);
void fresh_line(void);
uint8_t at_end(void);
uint8_t is_num_start(void);
extern uint8_t *data_ptr;
extern uint8_t prn_col;
#define DIRECT 0xFFFF
void do_print(void);
/* bas_stmt.c's run state, shared with the dispatch in bas_dispatch.c */
extern uint8_t *cont_tp, *stmt_tp;
extern uint16_t cont_line, trap_line, auto_line, auto_step;
extern uint8_t jumped, trap_state;
void stmt_dispatch(void);
void bas_end(void);
void skip_statement(void);
void skip_line(void);
void run_from(uint8_t *line);
void do_goto(uint16_t n);
void run_reset(void);
void do_for(void);
void do_next(void);
void do_gosub(uint16_t n);
void do_return(void);
void do_resume(void);
void do_read(void);
void do_input(void);
void do_list(void);
/* Reads "m", "m-n", "m-", "-n" or nothing; returns the first line from
   m on and sets range_to to the last number in the range. */
uint8_t *line_range(void);
extern uint16_t range_to;

/* Machine side: screen.c, keyboard.c, line_edit.c, machine.c, gfx_sound.c,
   tape.s and the start-up assembly (natively, the test harness). */
void con_putc(uint8_t c); /* at the cursor, scrolling at the end */
uint8_t con_column(void); /* on the screen row */
uint8_t con_pos(void);    /* along the printed line, modulo 256 */
void con_at(uint16_t addr);
void con_cls(void);
void con_scroll(void);
uint8_t con_code(uint8_t c);
uint8_t key_get(void);       /* non-blocking, 0 when none */
uint8_t key_break(void);     /* BREAK held */
uint8_t key_wait(void);      /* sleeping between frames */
void cpu_idle(void);         /* until the next frame interrupt, if they are on */
uint8_t edit_line(void);     /* into INPUT_BUF; 1 when BREAK ended it */
uint8_t prn_putc(uint8_t c); /* 1 when BREAK interrupted */
uint8_t io_in(uint8_t port);
void io_out(uint8_t port, uint8_t value);
uint16_t usr_call(uint16_t addr);
void sound_note(uint8_t pitch, uint8_t duration);
void gfx_mode(uint8_t m);
void gfx_color(uint8_t fg, uint8_t bg);
void gfx_plot(uint8_t x, uint8_t y, uint8_t on);
uint8_t gfx_point(uint8_t x, uint8_t y);
/* The cassette (tape.s): the machine's own recordings. tape_save writes
   the BASIC program named tape_name; tape_load finds the recording with
   that name (empty: the next one), showing each name found, and loads it
   or, when verify is 1, compares it with memory (a BASIC program ends
   with its 0 link, so one of another length differs too). It returns 0
   when done, E_BREAK, or E_TP for a bad sum, a difference or a program
   that does not fit; tape_type is then that recording's type (0 when
   none was chosen) and tape_start, tape_end its addresses as recorded. */
#define TAPE_NAME_MAX 17
#define TAPE_BASIC 0xF0
#define TAPE_CODE 0xF1
extern uint8_t tape_name[TAPE_NAME_MAX + 1];
extern uint8_t tape_type;
extern uint16_t tape_start, tape_end;
void tape_save(void);
uint8_t tape_load(uint8_t verify);
void rom_warm(void); /* BASIC from the start, stack reset */
void bas_loop(uint8_t ready);
/* the stack moved to the string space's start, then bas_command(0) and
   bas_loop with its answer: CLEAR n's way on */
void clear_stack(void);

#ifdef __cplusplus
}
#endif

#endif
