/* Keyword table, tokenizing of typed lines and listing of stored ones. */
#include "basic.h"

/* Keywords in token order from 0x80; each is its length, the text and
   a NUL, so that the tokenizer can step over it at once. */
static const char keywords[] =
    "\003END\0\003FOR\0\005RESET\0\003SET\0\003CLS\0\003CMD\0\006RANDOM\0\004NEXT\0\004DATA\0"
    "\005INPUT\0\003DIM\0\004READ\0\003LET\0\004GOTO\0\003RUN\0\002IF\0\007RESTORE\0\005GOSUB\0"
    "\006RETURN\0\003REM\0\004STOP\0\004ELSE\0\004COPY\0\005COLOR\0\006VERIFY\0\006DEFINT\0"
    "\006DEFSNG\0\006DEFDBL\0\004CRUN\0\004MODE\0\005SOUND\0\006RESUME\0\003OUT\0\002ON\0"
    "\004OPEN\0\005FIELD\0\003GET\0\003PUT\0\005CLOSE\0\004LOAD\0\005MERGE\0\004NAME\0"
    "\004KILL\0\004LSET\0\004RSET\0\004SAVE\0\006SYSTEM\0\006LPRINT\0\003DEF\0\004POKE\0"
    "\005PRINT\0\004CONT\0\004LIST\0\005LLIST\0\006DELETE\0\004AUTO\0\005CLEAR\0\005CLOAD\0"
    "\005CSAVE\0\003NEW\0\004TAB(\0\002TO\0\002FN\0\005USING\0\006VARPTR\0\003USR\0\003ERL\0"
    "\003ERR\0\007STRING$\0\005INSTR\0\005POINT\0\005TIME$\0\003MEM\0\006INKEY$\0\004THEN\0"
    "\003NOT\0\004STEP\0\001+\0\001-\0\001*\0\001/\0\001^\0\003AND\0\002OR\0\001>\0\001=\0"
    "\001<\0\003SGN\0\003INT\0\003ABS\0\003FRE\0\003INP\0\003POS\0\003SQR\0\003RND\0\003LOG\0"
    "\003EXP\0\003COS\0\003SIN\0\003TAN\0\003ATN\0\004PEEK\0\003CVI\0\003CVS\0\003CVD\0"
    "\003EOF\0\003LOC\0\003LOF\0\004MKI$\0\004MKS$\0\004MKD$\0\004CINT\0\004CSNG\0\004CDBL\0"
    "\003FIX\0\003LEN\0\004STR$\0\003VAL\0\003ASC\0\004CHR$\0\005LEFT$\0\006RIGHT$\0\004MID$\0"
    "\001'\0";

const char *tok_keyword(uint8_t token) {
    const char *k = keywords;
    while (token-- > 0x80) k += k[0] + 2;
    return k + 1;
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
            for (; t <= T_LAST; t++, k += k[0] + 2) {
                uint8_t i = 1;
                uint8_t *s = src;
                if ((uint8_t)k[1] != c) continue;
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
