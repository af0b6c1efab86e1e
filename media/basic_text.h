// BASIC listings as text files: tokenising a listing into the line chain the
// machine's BASIC keeps in memory, and listing such a chain back as text.
//
// A listing holds one program line a line, ended by LF, CR LF or CR:
// optional spaces, the line number (0-65529), one optional separating space,
// then the text as it would be typed (a tab counts as a space, as the
// typist types it). Keywords become tokens as the
// machine's BASIC makes them (longest match, `?` is PRINT, `'` is its own
// token); strings, REM and DATA are kept as typed. Lower case becomes upper
// case everywhere, since the machine has none. OPEN, CLOSE, LOAD and SAVE
// stay letters, as the machine leaves them for its DOS; where a program
// holds their tokens, the listing writes them {XX}.
//
// A byte that cannot be typed as a plain character is written {XX}, two hex
// digits: graphics and inverse characters in strings, and the listing's own
// `{`. Such a byte is stored as it is and never counts as a keyword, a quote
// or a separator. It is one key (one character) on the machine.
//
// A line is refused when, as written (line ending excluded, each {XX} one
// character), it is longer than the 64 characters the machine's line editor
// takes: typed, it could not be entered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t BASIC_TEXT_LOAD_ADDRESS = 0x7AE9;
constexpr int BASIC_TEXT_TYPED_LINE_MAX = 64;
constexpr long BASIC_TEXT_LINE_NUMBER_MAX = 65529;
// Far more than any listing that fits the machine's memory.
constexpr size_t BASIC_TEXT_FILE_MAX = 256 * 1024;

constexpr uint8_t BASIC_TOKEN_FIRST = 0x80;
constexpr uint8_t BASIC_TOKEN_LAST = 0xFB;

struct BasicTextError {
    int file_line; // line of the listing, from 1; 0 when about the whole listing
    char reason[160];
};

// Tokenises a listing into a line chain for a program placed at
// `load_address`: lines sorted by number, a repeated number replacing the
// earlier line and a number alone deleting it, as typing does; the chain ends
// with two zero bytes. `max_line_chars` is the typed-line limit (0: none).
// On failure `program` is empty and `error` says why.
bool basic_text_tokenize(const char *text, size_t size, uint16_t load_address, int max_line_chars,
                         std::vector<uint8_t> &program, BasicTextError &error);

struct BasicListing {
    std::string text;     // one line of text per program line
    int lines;            // program lines listed
    bool exact;           // tokenising `text` (no line limit) gives back the bytes
    char problem[160];    // why it is not exact
    int long_lines;       // lines longer than a typed line may be
    long first_long_line; // the number of the first of them
};

// Lists the line chain held in `program` (as placed at `load_address`). The
// chain is followed forward only and never past the buffer, so bad chains end
// the listing. PRINT is written `?` only in lines that would otherwise be
// too long to type.
void basic_text_list(const uint8_t *program, size_t size, uint16_t load_address,
                     BasicListing &listing);

// The keyword of a token (0x80-0xFB), or nullptr.
const char *basic_text_keyword(uint8_t token);

// The line numbers of the listing's lines longer than max_line_chars.
std::vector<long> basic_text_long_lines(const char *text, size_t size, int max_line_chars);

// The line numbers of the listing's lines that hold characters no key of
// the machine makes (` | } ~, outside {XX} bytes): the tokeniser leaves them
// out, as typing the lines would. A warning naming them ("lines 10, 20: ..."),
// or "" when there are none.
std::vector<long> basic_text_untypable_lines(const char *text, size_t size);
std::string basic_text_untypable_warning(const char *text, size_t size);

// Tokenises a listing file's text for loading at 0x7AE9, checking that it
// fits below the memory top. Lines longer than a typed line are taken (the
// machine stores them), with one line of warning naming them. Returns 0, or
// 1 after one message on standard error ("tarn: FILE: line N: reason").
int basic_text_prepare(const char *name, const uint8_t *text, size_t size,
                       std::vector<uint8_t> &program);

// Puts a prepared program into the running machine as a BASIC snapshot
// loads its bytes: from 0x7AE9, with BASIC's pointers set.
void basic_text_place(const std::vector<uint8_t> &program);

// Reads, prepares and places a listing file; 0, or 1 after one message
// (memory is then left as it was).
int basic_text_load_file(const char *path);
