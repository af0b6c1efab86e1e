// The listing tokeniser against the tokeniser of the machine's own BASIC (its
// portable C, built natively): a listing loaded and the same lines typed
// must give the same program.
#include <gtest/gtest.h>

#include "media/basic_text.h"
#include "tests/rom/basic_host.h"
#include "tests/support/test_random.h"

#include <string>
#include <vector>

namespace {

// tok_crunch works in place on a line ended by a zero byte and returns the length of the result,
// without that zero; the buffer is cut to that length.
std::vector<uint8_t> typed(const std::string &text) {
    std::vector<uint8_t> buf(text.begin(), text.end());
    buf.push_back(0);
    uint8_t n = tok_crunch(buf.data());
    buf.resize(n);
    return buf;
}

// Gives the line a number and strips what typed() has not: link and number in front (4 bytes),
// then the line's zero and the two that end the program (3 bytes). Fewer than 7 bytes hold no
// line, so an empty result is returned.
std::vector<uint8_t> loaded(const std::string &text) {
    std::string listing = "10 " + text;
    std::vector<uint8_t> program;
    BasicTextError error;
    EXPECT_TRUE(basic_text_tokenize(listing.data(), listing.size(), 0x7AE9, 64, program, error))
        << listing << ": " << error.reason;
    if (program.size() < 7) return {};
    return std::vector<uint8_t>(program.begin() + 4, program.end() - 3);
}

// Each line aims at one rule, such as keywords inside names, DATA up to a colon, or a string left
// open.
TEST(BasicTextAgainstTheMachine, SameBytesAsTyping) {
    const char *lines[] = {
        "PRINT \"HELLO\";:GOTO 10",
        "FORI=1TO10STEP2:NEXTI",
        "IF A<>B THEN 10 ELSE PRINT\"X\"",
        "DATA 1,\"A:B\",TO:PRINT",
        "REM ?PRINT \"",
        "A=1:'NOTE: PRINT",
        "DEFINT A-Z:DEF FNA(X)=INP(X)+INT(X)",
        "TOTAL=STRING$(3,\"*\")+STR$(1)",
        "?TAB(3);INKEY$;MID$(A$,1,2);RIGHT$(A$,1)",
        "  X  =  Y  ",
        "PRINT \"OPEN",
        "ON X GOSUB 10,20:RETURN",
        "COLOR 2,1:MODE(1):SET(1,2):RESET(1,2)",
    };
    for (const char *line : lines) EXPECT_EQ(loaded(line), typed(line)) << line;
}

TEST(BasicTextAgainstTheMachine, RandomLinesOfKeywordPieces) {
    // Pieces that make keywords, half keywords, strings and separators.
    const char *pieces[] = {"PRINT", "PRI", "NT",  "TO",   "T",  "O",    "DEF",  "INT",
                            "INP",   "UT",  "REM", "DATA", "'",  "\"",   ":",    " ",
                            "?",     "A",   "1",   "=",    "<",  ">",    "+",    "STRING$",
                            "STR$",  "$",   "(",   ")",    ",",  "ELSE", "GO",   "SUB",
                            "E",     "N",   "D",   "FN",   "OR", "AND",  "MID$", "L"};
    // The seed is fixed, so that a failing line comes up again on the next run.
    TestRandom random{1315};
    for (int round = 0; round < 2000; round++) {
        std::string line;
        int count = 1 + static_cast<int>(random(12));
        for (int i = 0; i < count; i++) line += pieces[random(std::size(pieces))];
        // The machine's line holds 64 characters, "10 " included.
        if (line.size() > 61) line.resize(61);
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        // ASSERT stops at the first line that differs.
        ASSERT_EQ(loaded(line), typed(line)) << line;
    }
}

} // namespace
