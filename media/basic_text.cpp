// Tokeniser and lister for BASIC listings. The tokeniser follows the way the
// machine's BASIC crunches a typed line, so that loading a listing and typing
// it give the same program.
#include "media/basic_text.h"

#include "config/config.h"
#include "media/media_file.h"
#include "media/snapshot.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Keywords in token order from 0x80.
const char *const KEYWORDS[] = {
    "END",    "FOR",    "RESET",  "SET",   "CLS",    "CMD",     "RANDOM", "NEXT",    "DATA",
    "INPUT",  "DIM",    "READ",   "LET",   "GOTO",   "RUN",     "IF",     "RESTORE", "GOSUB",
    "RETURN", "REM",    "STOP",   "ELSE",  "COPY",   "COLOR",   "VERIFY", "DEFINT",  "DEFSNG",
    "DEFDBL", "CRUN",   "MODE",   "SOUND", "RESUME", "OUT",     "ON",     "OPEN",    "FIELD",
    "GET",    "PUT",    "CLOSE",  "LOAD",  "MERGE",  "NAME",    "KILL",   "LSET",    "RSET",
    "SAVE",   "SYSTEM", "LPRINT", "DEF",   "POKE",   "PRINT",   "CONT",   "LIST",    "LLIST",
    "DELETE", "AUTO",   "CLEAR",  "CLOAD", "CSAVE",  "NEW",     "TAB(",   "TO",      "FN",
    "USING",  "VARPTR", "USR",    "ERL",   "ERR",    "STRING$", "INSTR",  "POINT",   "TIME$",
    "MEM",    "INKEY$", "THEN",   "NOT",   "STEP",   "+",       "-",      "*",       "/",
    "^",      "AND",    "OR",     ">",     "=",      "<",       "SGN",    "INT",     "ABS",
    "FRE",    "INP",    "POS",    "SQR",   "RND",    "LOG",     "EXP",    "COS",     "SIN",
    "TAN",    "ATN",    "PEEK",   "CVI",   "CVS",    "CVD",     "EOF",    "LOC",     "LOF",
    "MKI$",   "MKS$",   "MKD$",   "CINT",  "CSNG",   "CDBL",    "FIX",    "LEN",     "STR$",
    "VAL",    "ASC",    "CHR$",   "LEFT$", "RIGHT$", "MID$",    "'",
};
// A keyword's token is its position in the table plus 0x80, so the table must hold 0xFB - 0x80 + 1
// = 124 words. The count is checked here, the order is not: two swapped words would still build
// and give wrong tokens.
static_assert(sizeof KEYWORDS / sizeof KEYWORDS[0] == BASIC_TOKEN_LAST - BASIC_TOKEN_FIRST + 1);

// These values repeat positions in KEYWORDS (DATA is at index 8, so 0x88) and have to move with
// the table if its order changes.
constexpr uint8_t TOKEN_DATA = 0x88;
constexpr uint8_t TOKEN_REM = 0x93;
constexpr uint8_t TOKEN_PRINT = 0xB2;
constexpr uint8_t TOKEN_APOSTROPHE = 0xFB;

// The machine's line cruncher leaves these four as letters, since the DOS
// reads its words from the text; old files may still hold their tokens.
constexpr uint8_t TOKEN_OPEN = 0xA2;
constexpr uint8_t TOKEN_CLOSE = 0xA6;
constexpr uint8_t TOKEN_LOAD = 0xA7;
constexpr uint8_t TOKEN_SAVE = 0xAD;

// Used in both directions: match_keyword skips these four tokens, so the typed words stay letters,
// and write_line writes the tokens as {XX}, because the spelt word would come back as letters.
bool is_letters_token(int token) {
    return token == TOKEN_OPEN || token == TOKEN_CLOSE || token == TOKEN_LOAD ||
           token == TOKEN_SAVE;
}

// After DATA the text is kept up to the next ':' outside a string; after REM
// and ' up to the end of the line.
enum CrunchMode { MODE_NORMAL, MODE_DATA, MODE_REM };

// One key of a typed line: a character, or a byte written {XX}.
struct Unit {
    uint8_t byte;
    // An escaped byte is stored as it stands whatever its value: {22} inside a string does not
    // close it, and {31} is no digit of a line number.
    bool escaped;
};

// The size comes from the field in BasicTextError, not from the caller, so `reason` must point to
// at least that many bytes; local buffers are declared with the same sizeof. Longer messages are
// cut off.
void set_reason(char *reason, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof BasicTextError::reason, format, args);
    va_end(args);
}

// Gives -1 for anything but a hex digit, which callers use to tell a {XX} byte from a stray brace.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Splits one line of the listing into keys, upper-casing letters.
bool decode_line(const char *s, size_t n, std::vector<Unit> &units, char *reason) {
    units.clear();
    for (size_t i = 0; i < n; i++) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        if (c == '{') {
            // Positions past the end of the line count as bad digits, so a line ending in "{4" is
            // refused without reading beyond it. For "{41}", high is 4 and low is 1, giving 0x41.
            int high = i + 1 < n ? hex_value(s[i + 1]) : -1;
            int low = i + 2 < n ? hex_value(s[i + 2]) : -1;
            if (high < 0 || low < 0 || i + 3 >= n || s[i + 3] != '}') {
                set_reason(reason, "'{' starts no {XX} byte (a '{' itself is written {7B})");
                return false;
            }
            units.push_back({static_cast<uint8_t>(high << 4 | low), true});
            // Three here and one from the loop step over the four characters of {XX}.
            i += 3;
            continue;
        }
        // A tab becomes one space and so one key; it is not widened to a tab stop, which matters
        // for the line length limit.
        if (c == '\t') c = ' '; // as the typist types it
        // `c` is unsigned, so the bytes of accented or other UTF-8 characters land above 0x7E and
        // refuse the line.
        if (c < 0x20 || c > 0x7E) {
            set_reason(reason, "character 0x%02X cannot be typed (write the byte as {%02X})", c, c);
            return false;
        }
        // Done before keywords are matched, so "print" and "PRINT" crunch alike; text in strings
        // and after REM is raised too.
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        // No key of the machine makes these: left out, as typing the line
        // leaves them out (basic_text_untypable_lines names the lines).
        if (c == '`' || c == '|' || c == '}' || c == '~') continue;
        units.push_back({c, false});
    }
    return true;
}

// Looks at the raw text, because decode_line has already dropped these characters from its keys.
// The '}' that closes a {XX} byte must not count, so a well-formed escape is skipped whole: "{7D}"
// is not reported, "A}" is.
bool has_untypable(const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (s[i] == '{' && i + 3 < n && s[i + 3] == '}' && hex_value(s[i + 1]) >= 0 &&
            hex_value(s[i + 2]) >= 0) {
            i += 3; // a {XX} byte: its '}' is no character of the line
            continue;
        }
        if (s[i] == '`' || s[i] == '|' || s[i] == '}' || s[i] == '~') return true;
    }
    return false;
}

// The longest keyword spelt by the typed keys from `at` on: its token and
// length, or 0.
uint8_t match_keyword(const std::vector<Unit> &units, size_t at, size_t &length) {
    // Every token is tried and the longest match kept, since some keywords begin others: at
    // "INPUT" both INP (0xDB) and INPUT (0x89) fit, and the five letters win. Spaces are not
    // skipped, so "GO TO" gives the letters G and O, a space and the token for TO.
    uint8_t best = 0;
    length = 0;
    for (int t = BASIC_TOKEN_FIRST; t <= BASIC_TOKEN_LAST; t++) {
        if (is_letters_token(t)) continue;
        const char *k = KEYWORDS[t - BASIC_TOKEN_FIRST];
        size_t i = 0;
        // An escaped byte ends the match even when its value is the right letter. The listing
        // relies on this to keep stored letters from joining into a keyword.
        while (k[i] != 0 && at + i < units.size() && !units[at + i].escaped &&
               units[at + i].byte == static_cast<uint8_t>(k[i]))
            i++;
        if (k[i] == 0 && i > length) {
            best = static_cast<uint8_t>(t);
            length = i;
        }
    }
    return best;
}

// Crunches the keys of a line's text into its stored bytes.
void crunch(const std::vector<Unit> &units, size_t from, std::vector<uint8_t> &out) {
    // The mode says how plain characters are kept from here on. Only a keyword matched from typed
    // letters sets it; an escaped {93} stores the REM token, yet the text after it is still
    // crunched.
    CrunchMode mode = MODE_NORMAL;
    size_t i = from;
    while (i < units.size()) {
        Unit u = units[i];
        if (u.escaped) {
            out.push_back(u.byte);
            i++;
            continue;
        }
        uint8_t c = u.byte;
        // Strings are taken before the mode is looked at, so a ':' inside quotes does not end a
        // DATA statement. An escaped quote is copied as part of the string.
        if (c == '"') {
            out.push_back(c);
            i++;
            while (i < units.size() && (units[i].escaped || units[i].byte != '"'))
                out.push_back(units[i++].byte);
            // A string may lack its closing quote; it then runs to the end of the line and nothing
            // is added.
            if (i < units.size()) out.push_back(units[i++].byte);
            continue;
        }
        // In DATA a ':' falls through to the reset below, so the next statement is crunched again.
        // Spaces and digits are copied without trying keywords, as no keyword starts with one.
        if (mode == MODE_REM || (mode == MODE_DATA && c != ':') || c == ' ' || is_digit(c)) {
            out.push_back(c);
            i++;
            continue;
        }
        mode = MODE_NORMAL;
        if (c == '?') {
            out.push_back(TOKEN_PRINT);
            i++;
            continue;
        }
        // Matching starts afresh at each remaining character, so keywords are found inside names
        // as well: "SCORE" is stored as S, C, the token for OR (0xD3) and E.
        size_t length;
        uint8_t token = match_keyword(units, i, length);
        if (token == 0) {
            out.push_back(c);
            i++;
            continue;
        }
        out.push_back(token);
        // Moves past the whole word; the letters after it may start the next keyword without a
        // space between, as in "FORI=1TO9".
        i += length;
        if (token == TOKEN_REM || token == TOKEN_APOSTROPHE) mode = MODE_REM;
        if (token == TOKEN_DATA) mode = MODE_DATA;
    }
}

// True for an empty line too. Callers use it to pass over lines that tokenize_line would refuse
// for having no number.
bool is_blank(const char *s, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (s[i] != ' ' && s[i] != '\t') return false;
    return true;
}

// Tokenises one non-blank line: its number and stored text (empty: the line
// is deleted, as typing a number alone does).
bool tokenize_line(const char *s, size_t n, int max_line_chars, long &number,
                   std::vector<uint8_t> &text, char *reason) {
    std::vector<Unit> units;
    if (!decode_line(s, n, units, reason)) return false;
    // Counted in keys, with the number and leading spaces included and the dropped characters left
    // out. With a limit of 64, a line of 64 keys passes and one of 65 is refused.
    if (max_line_chars > 0 && units.size() > static_cast<size_t>(max_line_chars)) {
        set_reason(reason, "%zu characters, more than the %d a typed line can hold", units.size(),
                   max_line_chars);
        return false;
    }
    size_t i = 0;
    while (i < units.size() && !units[i].escaped && units[i].byte == ' ') i++;
    // An escaped space or digit is no separator and no part of a number, so a line starting with
    // {31} has no line number.
    if (i == units.size() || units[i].escaped || !is_digit(units[i].byte)) {
        set_reason(reason, "no line number");
        return false;
    }
    number = 0;
    size_t digits_from = i;
    while (i < units.size() && !units[i].escaped && is_digit(units[i].byte)) {
        number = number * 10 + (units[i].byte - '0');
        i++;
        // Tested after each digit, so a long run of digits cannot overflow: the value is at most
        // 65529 before a step and 655299 after it. The remaining digits are passed over just for
        // the message, which shows up to 20 of them.
        if (number > BASIC_TEXT_LINE_NUMBER_MAX) {
            while (i < units.size() && !units[i].escaped && is_digit(units[i].byte)) i++;
            // Only plain spaces and digits come before this point, so keys
            // and characters still line up.
            set_reason(reason, "line number %.*s is above %ld",
                       static_cast<int>(i - digits_from > 20 ? 20 : i - digits_from),
                       s + digits_from, BASIC_TEXT_LINE_NUMBER_MAX);
            return false;
        }
    }
    if (i < units.size() && !units[i].escaped && units[i].byte == ' ') i++;
    text.clear();
    crunch(units, i, text);
    // A zero can only come from {00}, as decode_line refuses raw control characters. Stored, it
    // would cut the line short for whatever reads the chain.
    for (uint8_t b : text) {
        if (b == 0) {
            set_reason(reason, "{00} cannot be stored: a zero byte ends a program line");
            return false;
        }
    }
    return true;
}

// Low byte first, as the chain keeps its addresses and line numbers: 0x7AEF becomes EF 7A. Bits
// above the sixteenth are dropped, so callers keep values within 0xFFFF.
void put_word(std::vector<uint8_t> &out, size_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// How a line's stored text is written back.
struct ListStyle {
    bool escape_letters; // plain bytes outside strings, REM and DATA as {XX}
    bool escape_tokens;  // and the tokens that do not change how text is kept
    // Writes PRINT as '?', which saves four keys each time.
    bool short_print;
};

void append_escape(std::string &out, uint8_t byte) {
    // Four characters and the terminating zero.
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "{%02X}", byte);
    out += buffer;
}

// Writes one line as "NUMBER TEXT"; `keys` counts the typed characters.
std::string write_line(long number, const uint8_t *text, size_t n, ListStyle style, size_t &keys) {
    std::string out = std::to_string(number) + " ";
    // Counts what a typist would press, not the length of `out`: a {XX} byte is one key though it
    // takes four characters here. "10 PRINT" is 3 + 5 = 8 keys.
    keys = out.size();
    bool quote = false;
    CrunchMode mode = MODE_NORMAL;
    for (size_t i = 0; i < n; i++) {
        uint8_t c = text[i];
        // Quote and mode have to follow the same rules as in crunch, or the listing would read
        // back differently. Token bytes inside strings, REM and DATA are data there and come out
        // as {XX}.
        bool plain = !quote && mode == MODE_NORMAL;
        keys++;
        if (c == '"') {
            quote = !quote;
            out += '"';
            continue;
        }
        if (c == ':' && !quote && mode == MODE_DATA) {
            mode = MODE_NORMAL;
            out += ':';
            continue;
        }
        if (plain && c >= BASIC_TOKEN_FIRST && c <= BASIC_TOKEN_LAST) {
            // These three stay words even when tokens are escaped: read back as {93}, REM would
            // not switch the mode, and the remark after it would be crunched.
            bool changes_mode = c == TOKEN_REM || c == TOKEN_APOSTROPHE || c == TOKEN_DATA;
            if (c == TOKEN_REM || c == TOKEN_APOSTROPHE) mode = MODE_REM;
            if (c == TOKEN_DATA) mode = MODE_DATA;
            // Typed, these words stay letters: only {XX} gives their token back.
            if ((style.escape_tokens && !changes_mode) || is_letters_token(c)) {
                append_escape(out, c);
            } else if (c == TOKEN_PRINT && style.short_print) {
                out += '?';
            } else {
                const char *k = KEYWORDS[c - BASIC_TOKEN_FIRST];
                out += k;
                // One key was counted at the top of the loop, so the word adds its length less
                // one.
                keys += std::strlen(k) - 1;
            }
            continue;
        }
        // Bytes from 0x60 up would be raised to upper case, dropped or refused on reading, and '{'
        // would start an escape. A stored '?' outside strings, REM and DATA has to be escaped,
        // since a typed one becomes the PRINT token.
        bool as_is = c >= 0x20 && c <= 0x5F && c != '?';
        if (!plain) as_is = c >= 0x20 && c <= 0x5F;
        // Spaces, colons and digits can stay plain here, as no keyword contains one and they
        // cannot join with their neighbours.
        if (plain && style.escape_letters && c != ' ' && c != ':' && !is_digit(c)) as_is = false;
        // Editors drop trailing spaces; an escaped one keeps them all.
        if (c == ' ' && i + 1 == n) as_is = false;
        if (as_is) {
            out += static_cast<char>(c);
        } else {
            append_escape(out, c);
        }
    }
    return out;
}

// True when the written line tokenises back to this number and text.
bool line_gives_back(const std::string &line, long number, const uint8_t *text, size_t n) {
    long got_number;
    std::vector<uint8_t> got;
    char reason[sizeof BasicTextError::reason];
    // Needs its own test: the bare number would tokenise to the same empty text and pass the
    // comparison, yet loading it removes the line.
    if (n == 0) return false; // a number alone deletes its line
    // Runs the real tokeniser, so the proof holds for whatever rules it has. The limit is 0
    // because stored lines may be longer than typed ones.
    if (!tokenize_line(line.data(), line.size(), 0, got_number, got, reason)) return false;
    return got_number == number && got.size() == n && std::memcmp(got.data(), text, n) == 0;
}

void set_problem(BasicListing &listing, const char *format, ...) {
    // Relies on basic_text_list having set `exact` to true before the walk starts; from the first
    // problem on, later ones are ignored.
    if (!listing.exact) return; // the first problem is the one worth reading
    listing.exact = false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(listing.problem, sizeof listing.problem, format, args);
    va_end(args);
}

// Lists one line in the plainest form that gives its bytes back.
void list_line(long number, const uint8_t *text, size_t n, BasicListing &listing) {
    size_t keys = 0;
    std::string line;
    bool found = false;
    // Plain first; escapes only where keywords would otherwise join up.
    const ListStyle styles[] = {{false, false, false}, {true, false, false}, {true, true, false}};
    // Each style is tried by reading its line back. Stored letters T and O would return as the
    // token TO, so the second style writes {54}{4F}. The tokens DEF and INT (B0 D8) would join as
    // DEFINT (99), so the third writes {B0}{D8}.
    for (ListStyle style : styles) {
        line = write_line(number, text, n, style, keys);
        if (line_gives_back(line, number, text, n)) {
            found = true;
            if (keys > static_cast<size_t>(BASIC_TEXT_TYPED_LINE_MAX)) {
                size_t short_keys;
                // `style` is a copy, so the table of styles is untouched. The short form is proved
                // again by reading it back before it replaces the longer one.
                style.short_print = true;
                std::string shorter = write_line(number, text, n, style, short_keys);
                if (short_keys < keys && line_gives_back(shorter, number, text, n)) {
                    line = shorter;
                    keys = short_keys;
                }
            }
            break;
        }
    }
    // No style gave the bytes back. The line is still listed, in the form of the last style, so
    // the reader sees as much as can be shown while `exact` turns false.
    if (!found) {
        if (n == 0)
            set_problem(listing, "line %ld is empty: typing its number alone deletes it", number);
        else if (number > BASIC_TEXT_LINE_NUMBER_MAX)
            set_problem(listing, "line number %ld is above %ld", number,
                        BASIC_TEXT_LINE_NUMBER_MAX);
        else
            set_problem(listing, "line %ld cannot be written so that it tokenises back", number);
    }
    // `keys` is by now that of the form chosen, so a line that '?' brought down to 64 keys or
    // fewer is not counted.
    if (keys > static_cast<size_t>(BASIC_TEXT_TYPED_LINE_MAX)) {
        if (listing.long_lines == 0) listing.first_long_line = number;
        listing.long_lines++;
    }
    listing.text += line;
    listing.text += '\n';
    listing.lines++;
}

} // namespace

const char *basic_text_keyword(uint8_t token) {
    // The four tokens that typing leaves as letters have names here too: 0xA2 gives "OPEN".
    if (token < BASIC_TOKEN_FIRST || token > BASIC_TOKEN_LAST) return nullptr;
    return KEYWORDS[token - BASIC_TOKEN_FIRST];
}

bool basic_text_tokenize(const char *text, size_t size, uint16_t load_address, int max_line_chars,
                         std::vector<uint8_t> &program, BasicTextError &error) {
    // Emptied first and filled only after the last check, so a failure at any point leaves it
    // empty.
    program.clear();
    error.file_line = 0;
    error.reason[0] = 0;
    // The map does the work of the machine's editor: it keeps lines in number order, and a later
    // line with the same number replaces the earlier one.
    std::map<long, std::vector<uint8_t>> lines;
    size_t at = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3; // a UTF-8 mark
    int file_line = 0;
    std::vector<uint8_t> stored;
    while (at < size) {
        // Blank lines are counted as well, so the number in a message matches the one an editor
        // shows.
        file_line++;
        size_t end = at;
        while (end < size && text[end] != '\n' && text[end] != '\r') end++;
        if (!is_blank(text + at, end - at)) {
            long number;
            if (!tokenize_line(text + at, end - at, max_line_chars, number, stored, error.reason)) {
                error.file_line = file_line;
                return false;
            }
            if (stored.empty()) {
                // Deleting a number that is not there does nothing, so a lone number for an absent
                // line is no error.
                lines.erase(number);
            } else {
                lines[number] = stored;
            }
        }
        at = end + 1;
        // CR LF is one line ending; without this step it would count as two lines and put the line
        // numbers in messages out.
        if (end < size && text[end] == '\r' && at < size && text[at] == '\n') at++;
    }
    if (lines.empty()) {
        set_reason(error.reason, "holds no BASIC program lines");
        return false;
    }
    // Two bytes end the chain. Each line adds five to its text: two for the next line's address,
    // two for its number and one zero byte.
    size_t total = 2;
    for (const auto &[number, bytes] : lines) total += 5 + bytes.size();
    // From 0x7AE9 there is room for 0x10000 - 0x7AE9 = 34071 bytes. The check also keeps the
    // addresses written below within 16 bits.
    if (total > 0x10000u - load_address) {
        set_reason(error.reason, "the program takes %zu bytes, more than fit from 0x%04X to 0xFFFF",
                   total, load_address);
        return false;
    }
    program.reserve(total);
    for (const auto &[number, bytes] : lines) {
        // Worked out before anything of this line is added, so program.size() is still the line's
        // own offset. "10 CLS" alone at 0x7AE9 has one byte of text, so its link is 0x7AE9 + 0 + 5
        // + 1 = 0x7AEF and its bytes are EF 7A 0A 00 84 00.
        put_word(program, load_address + program.size() + 5 + bytes.size());
        put_word(program, static_cast<size_t>(number));
        program.insert(program.end(), bytes.begin(), bytes.end());
        program.push_back(0);
    }
    // An address of zero in place of a link marks the end of the program.
    put_word(program, 0);
    return true;
}

void basic_text_list(const uint8_t *program, size_t size, uint16_t load_address,
                     BasicListing &listing) {
    listing.text.clear();
    listing.lines = 0;
    listing.exact = true;
    listing.problem[0] = 0;
    listing.long_lines = 0;
    listing.first_long_line = 0;
    size_t at = 0;
    long previous = -1;
    for (;;) {
        // Each read is checked against the buffer first; a chain cut short ends the listing with a
        // problem, and the lines already listed are kept.
        if (at + 2 > size) {
            set_problem(listing, "the program ends without the two zero bytes that end it");
            break;
        }
        size_t next = program[at] | program[at + 1] << 8;
        if (next == 0) {
            if (at + 2 != size)
                set_problem(listing, "%zu bytes follow the end of the program", size - at - 2);
            break;
        }
        if (at + 4 > size) {
            set_problem(listing, "the program ends inside a line's header");
            break;
        }
        long number = program[at + 2] | program[at + 3] << 8;
        const uint8_t *text = program + at + 4;
        const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(text, 0, size - at - 4));
        // The text ends at its zero byte, not where the link points, so a line is listed in full
        // even when its link is wrong. With no zero byte it takes the rest of the buffer.
        size_t length = nul != nullptr ? static_cast<size_t>(nul - text) : size - at - 4;
        if (number <= previous)
            set_problem(listing, "line %ld follows line %ld; tokenising sorts them", number,
                        previous);
        previous = number;
        list_line(number, text, length, listing);
        if (nul == nullptr) {
            set_problem(listing, "line %ld runs to the end of the program without its end byte",
                        number);
            break;
        }
        size_t following = at + 4 + length + 1;
        // Wraps round to a huge value when the link lies below the load address, so the tests that
        // follow check `next` before they use it.
        size_t offset = next - load_address;
        if (next >= load_address && offset == size) {
            set_problem(listing, "the program ends without the two zero bytes that end it");
            break;
        }
        // Only forward steps inside the buffer: the walk always ends.
        if (next < load_address || offset <= at || offset >= size) {
            set_problem(listing, "line %ld's next-line address 0x%04zX leads outside the program",
                        number, next);
            break;
        }
        // A link that goes forward to another place is still followed, but tokenising would write
        // the computed one, so the bytes would differ.
        if (offset != following)
            set_problem(listing,
                        "line %ld's next-line address 0x%04zX is not that of the line after it",
                        number, next);
        at = offset;
    }
    // Two zero bytes alone are a well-formed chain, but their empty listing would be refused by
    // basic_text_tokenize.
    if (listing.lines == 0) set_problem(listing, "the program has no lines");
}

// Takes the lines in file order, including ones that a later line replaces or deletes. Here a
// limit of 0 does not mean none, unlike in basic_text_tokenize; it must not be negative.
std::vector<long> basic_text_long_lines(const char *text, size_t size, int max_line_chars) {
    std::vector<long> numbers;
    std::vector<Unit> units;
    char reason[sizeof BasicTextError::reason];
    size_t at = size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n' && text[end] != '\r') end++;
        // Counts keys through decode_line, as the tokeniser does, so both agree on a line's
        // length. Lines it refuses are passed over.
        if (decode_line(text + at, end - at, units, reason) &&
            units.size() > static_cast<size_t>(max_line_chars)) {
            size_t i = 0;
            while (i < units.size() && !units[i].escaped && units[i].byte == ' ') i++;
            // Stays 0 for a line without a number. The loop below stops once the value passes the
            // highest line number, so it cannot overflow.
            long number = 0;
            while (i < units.size() && !units[i].escaped && is_digit(units[i].byte) &&
                   number <= BASIC_TEXT_LINE_NUMBER_MAX)
                number = number * 10 + (units[i++].byte - '0');
            numbers.push_back(number);
        }
        at = end + 1;
        if (end < size && text[end] == '\r' && at < size && text[at] == '\n') at++;
    }
    return numbers;
}

std::vector<long> basic_text_untypable_lines(const char *text, size_t size) {
    std::vector<long> numbers;
    size_t at = size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n' && text[end] != '\r') end++;
        if (has_untypable(text + at, end - at)) {
            // Works on the raw text, where a tab has not yet become a space, so both are skipped
            // before the number.
            size_t i = at;
            while (i < end && (text[i] == ' ' || text[i] == '\t')) i++;
            long number = 0;
            while (i < end && is_digit(static_cast<uint8_t>(text[i])) &&
                   number <= BASIC_TEXT_LINE_NUMBER_MAX)
                number = number * 10 + (text[i++] - '0');
            numbers.push_back(number);
        }
        at = end + 1;
        if (end < size && text[end] == '\r' && at < size && text[at] == '\n') at++;
    }
    return numbers;
}

// "line 10" or "lines 10, 20, ... and N more" (eight named at most).
static std::string basic_text_line_list(const std::vector<long> &numbers) {
    // Callers check for an empty list first; the wording has no form for it.
    std::string out = numbers.size() == 1 ? "line " : "lines ";
    const size_t named = numbers.size() > 8 ? 8 : numbers.size();
    for (size_t i = 0; i < named; i++) {
        if (i > 0) out += ", ";
        out += std::to_string(numbers[i]);
    }
    // Ten numbers give the first eight and "and 2 more".
    if (named < numbers.size()) out += " and " + std::to_string(numbers.size() - named) + " more";
    return out;
}

std::string basic_text_untypable_warning(const char *text, size_t size) {
    const std::vector<long> lines = basic_text_untypable_lines(text, size);
    if (lines.empty()) return "";
    return basic_text_line_list(lines) +
           ": characters the VZ keyboard has no key for (` | } ~) left out, as typing would "
           "leave them ({XX} writes a byte)";
}

int basic_text_prepare(const char *name, const uint8_t *text, size_t size,
                       std::vector<uint8_t> &program) {
    // Program files with a line chain hold zero bytes and text does not, so this catches a wrong
    // kind of file before its bytes are reported as untypable characters. The size is tested first
    // because an empty vector may hand over a null pointer.
    if (size > 0 && std::memchr(text, 0, size) != nullptr) {
        std::fprintf(stderr, "tarn: %s: not a BASIC listing (it holds zero bytes)\n", name);
        return 1;
    }
    BasicTextError error;
    const char *chars = reinterpret_cast<const char *>(text);
    // The machine stores longer lines than its editor takes (tarn-vz list
    // writes them), so they are loaded, with a word about them.
    if (!basic_text_tokenize(chars, size, BASIC_TEXT_LOAD_ADDRESS, 0, program, error)) {
        if (error.file_line > 0)
            std::fprintf(stderr, "tarn: %s: line %d: %s\n", name, error.file_line, error.reason);
        else
            std::fprintf(stderr, "tarn: %s: %s\n", name, error.reason);
        return 1;
    }
    // The settings file is raw bytes: keep a strange top within the map.
    long top = config.memory_top;
    if (top > 0xFFFF || top < 0) top = 0xFFFF;
    // The top address itself counts: 0xFFFF gives 34071 bytes. A top below the load address makes
    // this zero or negative, and being signed it then refuses any program.
    long room = top + 1 - BASIC_TEXT_LOAD_ADDRESS;
    if (static_cast<long>(program.size()) > room) {
        std::fprintf(stderr,
                     "tarn: %s: the program takes %zu bytes; memory from 0x%04X to its top at "
                     "0x%04lX holds %ld\n",
                     name, program.size(), BASIC_TEXT_LOAD_ADDRESS, top, room > 0 ? room : 0);
        // The tokeniser succeeded, so the program has to be emptied here to leave nothing behind
        // on failure.
        program.clear();
        return 1;
    }
    // Warnings come after the last refusal, so a listing that fails prints its one error and
    // nothing else.
    const std::string untypable = basic_text_untypable_warning(chars, size);
    if (!untypable.empty()) std::fprintf(stderr, "tarn: %s: %s\n", name, untypable.c_str());
    const std::vector<long> long_lines =
        basic_text_long_lines(chars, size, BASIC_TEXT_TYPED_LINE_MAX);
    if (!long_lines.empty()) {
        std::fprintf(stderr,
                     "tarn: %s: %s longer than the %d characters a typed line holds; "
                     "loaded as the machine stores them\n",
                     name, basic_text_line_list(long_lines).c_str(), BASIC_TEXT_TYPED_LINE_MAX);
    }
    return 0;
}

void basic_text_place(const std::vector<uint8_t> &program) {
    snapshot_place(SNAPSHOT_TYPE_BASIC, BASIC_TEXT_LOAD_ADDRESS, program.data(), program.size(),
                   SNAPSHOT_WHILE_RUNNING);
}

int basic_text_load_file(const char *path) {
    std::vector<uint8_t> text;
    // The size limit applies while reading, before the text is tokenised; the outcomes other than
    // success print one line and return.
    switch (media_file_read_all(path, BASIC_TEXT_FILE_MAX, text)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_UNOPENABLE:
        std::fprintf(stderr, "tarn: %s: cannot be opened\n", path);
        return 1;
    case MEDIA_FILE_READ_TOO_LARGE:
        std::fprintf(stderr, "tarn: %s: larger than %zu bytes, too large for a BASIC listing\n",
                     path, BASIC_TEXT_FILE_MAX);
        return 1;
    case MEDIA_FILE_READ_FAILED: std::fprintf(stderr, "tarn: %s: cannot be read\n", path); return 1;
    }
    std::vector<uint8_t> program;
    // Reading, tokenising and the check against the memory top are all done before the machine is
    // touched, so a failure changes nothing in its memory.
    if (basic_text_prepare(path, text.data(), text.size(), program) != 0) return 1;
    basic_text_place(program);
    return 0;
}
