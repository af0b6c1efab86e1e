/* Keyword table, tokenizing of typed lines and listing of stored ones. */
#include "basic.h"

/* Keywords in token order from 0x80, each with bit 7 set on its last
   character (the octal escapes: END is "EN" and 'D' + 0x80). */
const char keywords[] =
    "EN\304FO\322RESE\324SE\324CL\323CM\304RANDO\315NEX\324DAT\301INPU\324DI\315REA\304LE\324"
    "GOT\317RU\316I\306RESTOR\305GOSU\302RETUR\316RE\315STO\320ELS\305COP\331COLO\322"
    "VERIF\331DEFIN\324DEFSN\307DEFDB\314CRU\316MOD\305SOUN\304RESUM\305OU\324O\316OPE\316"
    "FIEL\304GE\324PU\324CLOS\305LOA\304MERG\305NAM\305KIL\314LSE\324RSE\324SAV\305SYSTE\315"
    "LPRIN\324DE\306POK\305PRIN\324CON\324LIS\324LLIS\324DELET\305AUT\317CLEA\322CLOA\304"
    "CSAV\305NE\327TAB\250T\317F\316USIN\307VARPT\322US\322ER\314ER\322STRING\244INST\322"
    "POIN\324TIME\244ME\315INKEY\244THE\316NO\324STE\320\253\255\252\257\336AN\304O\322\276"
    "\275\274SG\316IN\324AB\323FR\305IN\320PO\323SQ\322RN\304LO\307EX\320CO\323SI\316TA\316"
    "AT\316PEE\313CV\311CV\323CV\304EO\306LO\303LO\306MKI\244MKS\244MKD\244CIN\324CSN\307"
    "CDB\314FI\330LE\316STR\244VA\314AS\303CHR\244LEFT\244RIGHT\244MID\244\247";

const char *tok_keyword(uint8_t token) {
    const char *k = keywords;
    while (token-- > 0x80)
        while (!(*k++ & 0x80)) {
        }
    return k;
}

/* Tokenizes the NUL-terminated text at buf in place; returns the length
   of the result without its NUL. Strings, REM and DATA stay as typed, and
   OPEN, CLOSE, LOAD and SAVE stay letters, as the machine leaves them for
   its DOS (LIST still spells out their tokens in old programs).
   The ROM runs token.s, a quarter of the size; this twin is what the
   native build runs, and a test holds the two to the same bytes. */
#ifdef TARN_HOST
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
                uint8_t *s = src, kc;
                do {
                    uint8_t d;
                    kc = (uint8_t)*k++;
                    if ((kc & 0x7F) == '(') /* TAB (5) as TAB(5) */
                        while (*s == ' ') s++;
                    d = *s++;
                    if (d >= 'a' && d <= 'z') d -= 32;
                    if (d != (kc & 0x7F)) {
                        while (!(kc & 0x80)) kc = (uint8_t)*k++;
                        s = 0;
                    }
                } while (!(kc & 0x80));
                /* The DOS reads these four from the text. */
                if (s && t != T_OPEN && t != T_CLOSE && t != T_LOAD && t != T_SAVE) {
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
#endif

/* Prints one stored line (pointer to its link field) as typed (token.s
   in the ROM). */
#ifdef TARN_HOST
void tok_list_line(uint8_t *line) {
    uint8_t *p = line + 4;
    uint8_t c, quote = 0, raw = 0;
    out_num(RD16(line + 2));
    out_char(' ');
    while ((c = *p++) != 0) {
        if (c == '"') quote ^= 1;
        if (c == ':' && !quote && raw == 1) raw = 0;
        if (c >= 0x80 && !quote && !raw) {
            const char *k = tok_keyword(c);
            do out_char(*k & 0x7F);
            while (!(*k++ & 0x80));
            if (c == T_REM || c == T_APOS) raw = 2;
            if (c == T_DATA) raw = 1;
        } else {
            out_char(c);
        }
    }
}
#endif
