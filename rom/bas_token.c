/* Keyword table, tokenizing of typed lines and listing of stored ones. */
#include "basic.h"

/* Keywords in token order from 0x80; each ends with a NUL. */
static const char keywords[] = "END\0FOR\0RESET\0SET\0CLS\0CMD\0RANDOM\0NEXT\0"
                               "DATA\0INPUT\0DIM\0READ\0LET\0GOTO\0RUN\0IF\0"
                               "RESTORE\0GOSUB\0RETURN\0REM\0STOP\0ELSE\0COPY\0COLOR\0"
                               "VERIFY\0DEFINT\0DEFSNG\0DEFDBL\0CRUN\0MODE\0SOUND\0RESUME\0"
                               "OUT\0ON\0OPEN\0FIELD\0GET\0PUT\0CLOSE\0LOAD\0"
                               "MERGE\0NAME\0KILL\0LSET\0RSET\0SAVE\0SYSTEM\0LPRINT\0"
                               "DEF\0POKE\0PRINT\0CONT\0LIST\0LLIST\0DELETE\0AUTO\0"
                               "CLEAR\0CLOAD\0CSAVE\0NEW\0TAB(\0TO\0FN\0USING\0"
                               "VARPTR\0USR\0ERL\0ERR\0STRING$\0INSTR\0POINT\0TIME$\0"
                               "MEM\0INKEY$\0THEN\0NOT\0STEP\0+\0-\0*\0"
                               "/\0^\0AND\0OR\0>\0=\0<\0SGN\0"
                               "INT\0ABS\0FRE\0INP\0POS\0SQR\0RND\0LOG\0"
                               "EXP\0COS\0SIN\0TAN\0ATN\0PEEK\0CVI\0CVS\0"
                               "CVD\0EOF\0LOC\0LOF\0MKI$\0MKS$\0MKD$\0CINT\0"
                               "CSNG\0CDBL\0FIX\0LEN\0STR$\0VAL\0ASC\0CHR$\0"
                               "LEFT$\0RIGHT$\0MID$\0'\0";

const char *tok_keyword(uint8_t token) {
    const char *k = keywords;
    while (token-- > 0x80) {
        while (*k++) {
        }
    }
    return k;
}

/* Tokenizes the NUL-terminated text at buf in place; returns the length
   of the result without its NUL. Strings, REM and DATA stay as typed. */
uint8_t tok_crunch(uint8_t *buf) {
    uint8_t *src = buf, *dst = buf;
    uint8_t c, mode = 0; /* 0 normal, 1 DATA, 2 REM */
    while ((c = *src) != 0) {
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c == '"') {
            do {
                *dst++ = *src++;
            } while (*src && *src != '"');
            if (*src) *dst++ = *src++;
            continue;
        }
        if (mode == 2 || (mode == 1 && c != ':') || c == ' ' || (c >= '0' && c <= '9')) {
            *dst++ = *src++;
            continue;
        }
        mode = 0;
        if (c == '?') {
            *dst++ = T_PRINT;
            src++;
            continue;
        }
        {
            const char *k = keywords;
            uint8_t t = 0x80;
            for (; t <= T_LAST; t++) {
                uint8_t i = 0;
                uint8_t *s = src;
                while (k[i]) {
                    uint8_t d = *s;
                    if (d >= 'a' && d <= 'z') d -= 32;
                    if (d != (uint8_t)k[i]) break;
                    i++;
                    s++;
                }
                if (!k[i]) {
                    *dst++ = t;
                    src = s;
                    if (t == T_REM || t == T_APOS) mode = 2;
                    if (t == T_DATA) mode = 1;
                    break;
                }
                while (*k++) {
                }
            }
            if (t > T_LAST) {
                *dst++ = c;
                src++;
            }
        }
    }
    *dst = 0;
    return (uint8_t)(dst - buf);
}

/* Prints one stored line (pointer to its link field) as typed. */
void tok_list_line(uint8_t *line) {
    uint8_t *p = line + 4;
    uint8_t c, quote = 0, raw = 0;
    out_num(RD16(line + 2));
    out_char(' ');
    while ((c = *p++) != 0) {
        if (c == '"') quote ^= 1;
        if (c == ':' && !quote && raw == 1) raw = 0;
        if (c >= 0x80 && !quote && !raw) {
            out_str(tok_keyword(c));
            if (c == T_REM || c == T_APOS) raw = 2;
            if (c == T_DATA) raw = 1;
        } else {
            out_char(c);
        }
    }
}
