/*
 * Checks the BASIC listing code in both directions, text to stored program and back, and then the
 * loader that puts a listing into memory. The first tests compare tokenised lines with byte values
 * written out by hand. The list tests build programs with chain(), which does not use the
 * tokeniser, list them, and tokenise the listing again to see whether the same bytes return. The
 * last tests write files into a scratch folder and compare main memory, the BASIC pointers and the
 * exact text on stderr. Those share the global memory and configuration, which their fixture sets
 * up and partly restores.
 */
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/basic_text.h"
#include "media/snapshot.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/test_random.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_of(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// Tokenises one listing, failing the test with the reason when it is refused.
Bytes tokenize(const std::string &listing, uint16_t load = 0x7AE9, int limit = 64) {
    // By default the program sits at 0x7AE9 and a line may have 64 characters, as when typed; a
    // limit of 0 switches the length check off. The check below is an EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    Bytes program;
    BasicTextError error;
    bool ok = basic_text_tokenize(listing.data(), listing.size(), load, limit, program, error);
    EXPECT_TRUE(ok) << listing << " -> line " << error.file_line << ": " << error.reason;
    return program;
}

// The stored text of the single line of a listing.
Bytes line_text(const std::string &listing) {
    // Drops the link and number in front and the three zeros behind. For "10 ?A" the program has 4
    // + 2 + 1 + 2 = 9 bytes, which leaves 0xB2 and 'A'. A program under 7 bytes has no line, and
    // the result is empty.
    Bytes p = tokenize(listing);
    if (p.size() < 7) return {};
    return Bytes(p.begin() + 4, p.end() - 3);
}

// A chain built by hand: each line's link is the address after its end.
Bytes chain(const std::vector<std::pair<uint16_t, Bytes>> &lines, uint16_t load = 0x7AE9) {
    // Takes the lines as they come, without sorting or checking, so that tests can also build
    // programs the tokeniser would never produce.
    Bytes p;
    for (const auto &[number, text] : lines) {
        // The 5 bytes around the text are link (2), number (2) and the ending zero (1). A first
        // line holding just 'A' gives 0x7AE9 + 0 + 5 + 1 = 0x7AEF, where the next line begins.
        size_t next = load + p.size() + 5 + text.size();
        p.push_back(next & 0xFF);
        p.push_back(next >> 8);
        p.push_back(number & 0xFF);
        p.push_back(number >> 8);
        p.insert(p.end(), text.begin(), text.end());
        p.push_back(0);
    }
    // Two zeros in the place of a link mark the end of the program.
    p.push_back(0);
    p.push_back(0);
    return p;
}

// Nothing is asserted here, since some callers pass damaged programs on purpose and look at the
// exact and problem fields themselves.
BasicListing list(const Bytes &program, uint16_t load = 0x7AE9) {
    BasicListing listing;
    basic_text_list(program.data(), program.size(), load, listing);
    return listing;
}

TEST(BasicTextTokens, EveryKeywordHasItsTokenValue) {
    // The token table of the machine's BASIC, row by row from 0x80.
    const char *rows[] = {
        "END FOR RESET SET CLS CMD RANDOM NEXT",
        "DATA INPUT DIM READ LET GOTO RUN IF",
        "RESTORE GOSUB RETURN REM STOP ELSE COPY COLOR",
        "VERIFY DEFINT DEFSNG DEFDBL CRUN MODE SOUND RESUME",
        "OUT ON OPEN FIELD GET PUT CLOSE LOAD",
        "MERGE NAME KILL LSET RSET SAVE SYSTEM LPRINT",
        "DEF POKE PRINT CONT LIST LLIST DELETE AUTO",
        "CLEAR CLOAD CSAVE NEW TAB( TO FN USING",
        "VARPTR USR ERL ERR STRING$ INSTR POINT TIME$",
        "MEM INKEY$ THEN NOT STEP + - *",
        "/ ^ AND OR > = < SGN",
        "INT ABS FRE INP POS SQR RND LOG",
        "EXP COS SIN TAN ATN PEEK CVI CVS",
        "CVD EOF LOC LOF MKI$ MKS$ MKD$ CINT",
        "CSNG CDBL FIX LEN STR$ VAL ASC CHR$",
        "LEFT$ RIGHT$ MID$ '",
    };
    // Counts through the table word by word, so a word's place in the rows is its token value.
    // Adding, dropping or moving a word shifts the ones after it.
    int token = 0x80;
    for (const char *row : rows) {
        std::string words = row;
        size_t at = 0;
        while (at < words.size()) {
            size_t end = words.find(' ', at);
            if (end == std::string::npos) end = words.size();
            std::string keyword = words.substr(at, end - at);
            at = end + 1;
            // The machine leaves the DOS's words as letters.
            bool letters =
                keyword == "OPEN" || keyword == "CLOSE" || keyword == "LOAD" || keyword == "SAVE";
            // The DOS's words still take up a token value and basic_text_keyword still names them;
            // it is only in a typed line that they stay as letters.
            Bytes stored = letters ? text_of(keyword) : Bytes{static_cast<uint8_t>(token)};
            EXPECT_EQ(line_text("10 " + keyword), stored) << keyword;
            // Lower case is the same keyword.
            std::string lower = keyword;
            for (char &c : lower) c = static_cast<char>(std::tolower(c));
            EXPECT_EQ(line_text("10 " + lower), stored) << lower;
            ASSERT_STREQ(basic_text_keyword(static_cast<uint8_t>(token)), keyword.c_str());
            token++;
        }
    }
    // Fifteen rows of eight words and one of four make 124, and 0x80 + 124 = 0xFC. The two lookups
    // below try the values just outside the table.
    EXPECT_EQ(token, 0xFC);
    EXPECT_EQ(basic_text_keyword(0xFC), nullptr);
    EXPECT_EQ(basic_text_keyword(0x7F), nullptr);
}

TEST(BasicTextTokens, LinesAsTheMachineStoresThem) {
    struct Case {
        const char *listing;
        Bytes text;
    };
    // Joins pieces, so that a case can mix token values with plain text.
    auto t = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // In "10 {50}RINT" the written P takes no part in a keyword, so PRINT is not found; R stays a
    // letter and INT becomes 0xD8. In the same way {22} does not close a string and {3A} does not
    // end DATA, though the bytes stored are a quote and a colon.
    const Case cases[] = {
        {"10 PRINT A", {0xB2, ' ', 'A'}},
        {"10 ?A", {0xB2, 'A'}},
        {"10PRINT", {0xB2}},
        {"   0010 print a", {0xB2, ' ', 'A'}},
        // One space after the number separates it; the rest are kept.
        {"10   FOR  I = 1  TO 9", t({text_of("  "),
                                     {0x81},
                                     text_of("  I "),
                                     {0xD5},
                                     text_of(" 1  "),
                                     {0xBD},
                                     text_of(" 9")})},
        {"10 FORI=1TO9", {0x81, 'I', 0xD5, '1', 0xBD, '9'}},
        // Keywords are found inside names, as the machine does.
        {"10 TOTAL=1", {0xBD, 'T', 'A', 'L', 0xD5, '1'}},
        // Longest match: DEFINT before DEF, INPUT before INP.
        {"10 DEFINT A:DEF FNA(X)", t({{0x99}, text_of(" A:"), {0xB0, ' ', 0xBE}, text_of("A(X)")})},
        {"10 INPUT A:X=INP(1)", t({{0x89}, text_of(" A:X"), {0xD5, 0xDB}, text_of("(1)")})},
        {"10 IF A<>B THEN 20 ELSE 30", t({{0x8F},
                                          text_of(" A"),
                                          {0xD6, 0xD4},
                                          text_of("B "),
                                          {0xCA},
                                          text_of(" 20 "),
                                          {0x95},
                                          text_of(" 30")})},
        {"10 A=B+1-2*3/4^5",
         {'A', 0xD5, 'B', 0xCD, '1', 0xCE, '2', 0xCF, '3', 0xD0, '4', 0xD1, '5'}},
        // Strings keep their text, upper-cased; an open string runs to the end.
        {"10 a$=\"Hi ?print:\"", t({text_of("A$"), {0xD5}, text_of("\"HI ?PRINT:\"")})},
        {"10 PRINT \"abc", t({{0xB2}, text_of(" \"ABC")})},
        {"10 rem print ? \"x", t({{0x93}, text_of(" PRINT ? \"X")})},
        {"10 X=1:'ok print", t({text_of("X"), {0xD5}, text_of("1:"), {0xFB}, text_of("OK PRINT")})},
        // DATA is kept up to a ':' outside a string.
        {"10 data print,\"a:b\",?:print", t({{0x88}, text_of(" PRINT,\"A:B\",?:"), {0xB2}})},
        // Written bytes are stored as they are and are never keywords.
        {"10 A$=\"{80}{8f}\"", t({text_of("A$"), {0xD5}, {'"', 0x80, 0x8F, '"'}})},
        {"10 {7B}{61}", {0x7B, 0x61}},
        {"10 {50}RINT", {0x50, 'R', 0xD8}},
        {"10 A$=\"{22}PRINT\"", t({text_of("A$"), {0xD5}, text_of("\"\"PRINT\"")})},
        {"10 DATA 1{3A}PRINT", t({{0x88}, text_of(" 1:PRINT")})},
        {"10  ", {' '}},
        // The DOS's words stay letters, beside keywords that hold them.
        {"10 OPEN\"F\",1:CLOSE\"F\"", text_of("OPEN\"F\",1:CLOSE\"F\"")},
        {"10 load\"x\":save\"y\"", text_of("LOAD\"X\":SAVE\"Y\"")},
        {"10 CLOAD:CSAVE\"Z\"", t({{0xB9}, text_of(":"), {0xBA}, text_of("\"Z\"")})},
        {"10 RUN\"GAME\":BRUN\"CODE\"",
         t({{0x8E}, text_of("\"GAME\":B"), {0x8E}, text_of("\"CODE\"")})},
        {"10 {A7}\"OLD\"", t({{0xA7}, text_of("\"OLD\"")})},
    };
    for (const Case &c : cases) EXPECT_EQ(line_text(c.listing), c.text) << c.listing;
}

TEST(BasicTextTokens, ChainSortedLinkedAndEnded) {
    // Out of order, a repeat (the later wins), a number alone deleting a line,
    // blank lines, a UTF-8 mark and every kind of line ending.
    std::string listing = "\xEF\xBB\xBF"
                          "30 C\r\n"
                          "10 A\r"
                          "\n"
                          "   \n"
                          "20 X\n"
                          "40 D\n"
                          "20 B\r\n"
                          "40\n"
                          "5 E";
    Bytes want = {
        0xEF, 0x7A, 5,  0, 'E', 0, // 0x7AE9: line 5
        0xF5, 0x7A, 10, 0, 'A', 0, // 0x7AEF
        0xFB, 0x7A, 20, 0, 'B', 0, // 0x7AF5
        0x01, 0x7B, 30, 0, 'C', 0, // 0x7AFB
        0,    0,                   // 0x7B01
    };
    EXPECT_EQ(tokenize(listing), want);
    // Another load address moves only the links.
    Bytes moved = tokenize(listing, 0x8000);
    // Stops here on a wrong size, because the lines below index into the result.
    ASSERT_EQ(moved.size(), want.size());
    EXPECT_EQ(moved[0] | moved[1] << 8, 0x8006);
    // Offset 18 is the fourth line's link: 0x8000 + 4 * 6 = 0x8018, the address of the end mark.
    EXPECT_EQ(moved[18] | moved[19] << 8, 0x8018);
}

TEST(BasicTextTokens, RefusedListingsSayWhereAndWhy) {
    // Three characters of "10 " and 61 letters make exactly 64, the longest line accepted; the
    // case below with one more letter is refused.
    std::string longest = "10 " + std::string(61, 'A');
    struct Case {
        std::string listing;
        int limit;
        uint16_t load;
        int line; // 0: about the whole listing
        const char *reason;
    };
    // Blank lines count towards the reported line, and "\r\n" counts once. The very long number
    // must be refused as too large and not wrap round to a small one. Fifty letters at 0xFFE0 need
    // 4 + 50 + 1 + 2 = 57 bytes where 32 are left. "10 A" followed by "10" deletes its own only
    // line, which leaves no program.
    const Case cases[] = {
        {"PRINT\n", 64, 0x7AE9, 1, "no line number"},
        {"10 A\n\n   {31}0 B", 64, 0x7AE9, 3, "no line number"},
        {"10 A\r\n65530 B", 64, 0x7AE9, 2, "line number 65530 is above 65529"},
        {"10 A\r99999999999999999999999 B", 64, 0x7AE9, 2, "is above 65529"},
        {"10 A\n" + longest + "A", 64, 0x7AE9, 2, "65 characters, more than the 64"},
        {"10 " + std::string(50, 'x'), 64, 0xFFE0, 0, "57 bytes, more than fit from 0xFFE0"},
        {"10 A\n20 B\x01"
         "C",
         64, 0x7AE9, 2, "character 0x01 cannot be typed (write the byte as {01})"},
        {"10 \xC3\xA9", 64, 0x7AE9, 1, "character 0xC3"},
        {"10 {4", 64, 0x7AE9, 1, "'{' starts no {XX} byte"},
        {"10 {4G}", 64, 0x7AE9, 1, "'{' starts no {XX} byte"},
        {"10 {41]", 64, 0x7AE9, 1, "'{' starts no {XX} byte"},
        {"10 A{00}B", 64, 0x7AE9, 1, "a zero byte ends a program line"},
        {"", 64, 0x7AE9, 0, "no BASIC program lines"},
        {"\n \n\t\n", 64, 0x7AE9, 0, "no BASIC program lines"},
        {"10 A\n10", 64, 0x7AE9, 0, "no BASIC program lines"},
        {"10 " + std::string(300, 'A'), 0, 0xFF00, 0, "more than fit from 0xFF00 to 0xFFFF"},
    };
    for (const Case &c : cases) {
        // Starts with content, so that the check for an empty result shows that a refusal clears
        // what the caller passed in.
        Bytes program = {1, 2, 3};
        BasicTextError error;
        EXPECT_FALSE(basic_text_tokenize(c.listing.data(), c.listing.size(), c.load, c.limit,
                                         program, error))
            << c.listing;
        EXPECT_EQ(error.file_line, c.line) << c.listing;
        // Only a part of the reason is compared, so the rest of the wording may change.
        EXPECT_NE(std::strstr(error.reason, c.reason), nullptr)
            << c.listing << " -> " << error.reason;
        EXPECT_TRUE(program.empty());
    }
    // Just at the limit: 64 keys, a written byte counting as one.
    EXPECT_EQ(tokenize(longest).size(), 4u + 61 + 1 + 2);
    std::string written = "10 ";
    // This line is 3 + 61 * 4 = 247 characters long in the file, yet it passes the limit of 64
    // because each {80} stands for one key.
    for (int i = 0; i < 61; i++) written += "{80}";
    EXPECT_EQ(tokenize(written).size(), 4u + 61 + 1 + 2);
    // With limit 0 a line of 203 characters is accepted.
    EXPECT_EQ(tokenize("10 " + std::string(200, 'A'), 0x7AE9, 0).size(), 4u + 200 + 1 + 2);
}

TEST(BasicTextList, ListingsReadBackAsWritten) {
    // Written with the spellings the lister itself uses, otherwise the text could not come back
    // the same: a ? for PRINT, for example, is stored as 0xB2 and listed as PRINT. Spaces at the
    // end of a line are given as {20} for the same reason.
    const char *listing = "5 REM THIS IS A \"TEST\" ? PRINT\n"
                          "10 CLS:PRINT \"HELLO, WORLD\";\n"
                          "20 FOR I=1TO10:PRINTI;:NEXT\n"
                          "30 DATA 1,2,\"A:B\",X:PRINT\n"
                          "40 A$=\"{80}{8F}{7B}{61}\":' COMMENT{20}\n"
                          "50 IF A>=1 THEN GOTO 10 ELSE 20\n"
                          "60 DEFINT A:DEF FNA(X)=X*2:X=INP(1)\n"
                          "65529  {20}\n";
    Bytes program = tokenize(listing);
    BasicListing back = list(program);
    EXPECT_EQ(back.text, listing);
    // exact is the lister's own statement that its text would tokenise to the same bytes; the
    // reason it gives is shown when it says no.
    EXPECT_TRUE(back.exact) << back.problem;
    EXPECT_EQ(back.lines, 8);
    EXPECT_EQ(back.long_lines, 0);
}

TEST(BasicTextList, AwkwardBytesStillGiveTheSameBytesBack) {
    struct Case {
        const char *what;
        Bytes text;
        const char *listed; // nullptr: only the bytes are compared
    };
    // Listed plainly, 'S', TO, 'P' would read STOP and come back as one token, so the letters
    // around TO are written as bytes. DEF followed by INT would likewise turn into DEFINT, and INP
    // followed by UT into INPUT. Inside DATA keywords are not tokenised, so a token found there
    // has to be written as {B2}.
    const Case cases[] = {
        {"letters that would spell a keyword", {'S', 0xBD, 'P', '1'}, "10 {53}TO{50}1\n"},
        {"two tokens that would spell a longer one", {0xB0, 0xD8, 'X'}, "10 {B0}{D8}{58}\n"},
        {"INP then letters", {0xDB, 'U', 'T', ' ', 'A'}, "10 INP{55}{54} {41}\n"},
        {"a question mark outside strings", {'A', '?'}, "10 A{3F}\n"},
        {"a question mark in a string", {'"', '?', '"'}, "10 \"?\"\n"},
        {"lower case and braces", {'"', 'a', '{', '}', '"'}, "10 \"{61}{7B}{7D}\"\n"},
        {"bytes past the token table", {0xFC, 0xFF}, "10 {FC}{FF}\n"},
        {"control bytes in REM", {0x93, 0x01, 0x0D, 0x7F}, "10 REM{01}{0D}{7F}\n"},
        {"a token byte in DATA", {0x88, 0xB2, ':', 0xB2}, "10 DATA{B2}:PRINT\n"},
        {"leading and trailing spaces", {' ', ' ', 'A', ' '}, "10   A{20}\n"},
        {"a lone space", {' '}, "10 {20}\n"},
        {"REM after letters that would join", {'R', 0x93, 'X'}, nullptr},
        {"the DOS's words as letters", text_of("OPEN\"F\",1:LOAD\"G\""),
         "10 OPEN\"F\",1:LOAD\"G\"\n"},
        // Typed, these words stay letters: their old tokens are written as bytes.
        {"old tokens of the DOS's words",
         {0xA2, 0xA6, ':', 0xA7, 0xAD, ' ', 0xB2},
         "10 {A2}{A6}:{A7}{AD} PRINT\n"},
    };
    for (const Case &c : cases) {
        // Built by hand because several of these byte rows do not come from ordinary typing.
        Bytes program = chain({{10, c.text}});
        BasicListing listing = list(program);
        EXPECT_TRUE(listing.exact) << c.what << ": " << listing.problem;
        if (c.listed != nullptr) {
            EXPECT_EQ(listing.text, c.listed) << c.what;
        }
        // This does not rely on the lister's own verdict: the text is tokenised again and compared
        // with the original bytes. Limit 0 is used because length is not the question here.
        EXPECT_EQ(tokenize(listing.text, 0x7AE9, 0), program) << c.what << ": " << listing.text;
    }
}

TEST(BasicTextList, RandomProgramsGiveTheirBytesBack) {
    TestRandom random{20261215};
    for (int round = 0; round < 300; round++) {
        std::vector<std::pair<uint16_t, Bytes>> lines;
        int count = 1 + static_cast<int>(random(6));
        uint16_t number = 0;
        for (int i = 0; i < count; i++) {
            // The added 1 makes the numbers strictly rise, since a chain with numbers out of order
            // cannot be listed exactly.
            number = static_cast<uint16_t>(number + 1 + random(9000));
            if (number > 65529) break;
            // At least one byte, because a line without text would be deleted when its number is
            // typed alone.
            Bytes text(1 + random(30));
            // Mostly the bytes programs hold, now and then anything.
            const char common[] = "AB$ \":?',0123456789(){PRIN";
            for (uint8_t &b : text) {
                if (random(3) == 0) {
                    // Gives 1 to 255; zero is left out because it would end the line early.
                    b = static_cast<uint8_t>(1 + random(255));
                } else if (random(2) == 0) {
                    // Gives 0x80 to 0xFB, the range of the token table.
                    b = static_cast<uint8_t>(0x80 + random(0x7C));
                } else {
                    // The - 1 leaves out the zero byte that ends the string. The letters in PRIN
                    // can form parts of keywords next to each other or next to tokens.
                    b = static_cast<uint8_t>(common[random(sizeof common - 1)]);
                }
            }
            lines.push_back({number, text});
        }
        Bytes program = chain(lines);
        BasicListing listing = list(program);
        ASSERT_TRUE(listing.exact) << listing.problem << "\n" << listing.text;
        // Limit 0 is needed because one token byte can list as a whole word: thirty bytes may give
        // far more than 64 characters.
        ASSERT_EQ(tokenize(listing.text, 0x7AE9, 0), program) << listing.text;
    }
}

TEST(BasicTextList, LongLinesUseTheShortPrint) {
    Bytes text;
    // With PRINT in full the line would have 3 + 20 * 6 = 123 characters; with ? it has 3 + 20 * 2
    // = 43 and can be typed.
    for (int i = 0; i < 20; i++) {
        text.push_back(0xB2);
        text.push_back(':');
    }
    BasicListing listing = list(chain({{10, text}}));
    std::string want = "10 ";
    for (int i = 0; i < 20; i++) want += "?:";
    EXPECT_EQ(listing.text, want + "\n");
    EXPECT_EQ(listing.long_lines, 0);
    // Too long even so: listed in full and counted.
    Bytes longer(70, 'A');
    listing = list(chain({{10, {0xB2}}, {20, longer}, {30, longer}}));
    EXPECT_EQ(listing.text,
              "10 PRINT\n20 " + std::string(70, 'A') + "\n30 " + std::string(70, 'A') + "\n");
    EXPECT_EQ(listing.long_lines, 2);
    EXPECT_EQ(listing.first_long_line, 20);
    // Too long to type is not the same as inexact: the bytes still come back when no limit is set.
    EXPECT_TRUE(listing.exact);
}

TEST(BasicTextList, DamagedChainsEndTheListing) {
    Bytes good = chain({{10, {'A'}}, {20, {'B'}}});
    // Returns a changed copy, so good stays whole for the next case.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        size_t i = at;
        for (uint8_t x : bytes) b[i++] = x;
        return b;
    };
    struct Case {
        const char *what;
        Bytes program;
        int lines;
        const char *problem;
    };
    Bytes truncated = good;
    // Eight bytes keep the second line's link but cut off its number.
    truncated.resize(8);
    Bytes trailing = good;
    trailing.push_back(0x55);
    Bytes unended = {0xEF, 0x7A, 10, 0, 'A', 'B'};
    const Case cases[] = {
        {"empty", {}, 0, "without the two zero bytes"},
        {"no end", Bytes(good.begin(), good.end() - 2), 2, "without the two zero bytes"},
        {"cut in a header", truncated, 1, "inside a line's header"},
        {"text without its end byte", unended, 1, "without its end byte"},
        {"link to itself", with(0, {0xE9, 0x7A}), 1, "leads outside the program"},
        {"link backwards", with(6, {0xE9, 0x7A}), 2, "leads outside the program"},
        {"link below the program", with(0, {0x00, 0x10}), 1, "leads outside the program"},
        {"link past the end", with(0, {0x00, 0xF0}), 1, "leads outside the program"},
        {"link skipping a line", with(0, {0xF5, 0x7A}), 1, "is not that of the line after it"},
        {"bytes after the end", trailing, 2, "1 bytes follow the end"},
        {"descending numbers", with(8, {5, 0}), 2, "line 5 follows line 10"},
        {"empty line", chain({{10, {}}}), 1, "typing its number alone deletes it"},
        {"number too large", chain({{65535, {'A'}}}), 1, "65535 is above 65529"},
        {"no lines", {0, 0}, 0, "has no lines"},
    };
    for (const Case &c : cases) {
        BasicListing listing = list(c.program);
        EXPECT_FALSE(listing.exact) << c.what;
        EXPECT_EQ(listing.lines, c.lines) << c.what;
        EXPECT_NE(std::strstr(listing.problem, c.problem), nullptr)
            << c.what << ": " << listing.problem;
    }
    // A link skipping a line is followed, as the machine's LIST does.
    Bytes three = chain({{10, {'A'}}, {20, {'B'}}, {30, {'C'}}});
    three[0] = 0xF5;
    EXPECT_EQ(list(three).text, "10 A\n30 C\n");
}

// Keeps the configured top of memory and puts it back afterwards, since the tests change this
// global setting to imitate machines of different sizes.
class BasicTextLoad : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        cpu.pc = 0x1234;
        saved_top = config.memory_top;
        // The highest top by default, so that a test runs short of memory only when it asks to.
        memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    }
    void TearDown() override {
        memory_setting_set(&MachineConfig::memory_top, saved_top);
        ScratchDir::TearDown();
    }
    // Joins two bytes, low byte first, the order in which the BASIC pointers are stored.
    uint16_t word_at(uint16_t a) { return main_memory.bytes[a] | main_memory.bytes[a + 1] << 8; }
    // True while memory still holds the pattern from SetUp, so it can be used only before a
    // successful load or after a new fill.
    bool memory_untouched() {
        for (uint8_t b : main_memory.bytes)
            if (b != 0xA5) return false;
        return true;
    }
    int32_t saved_top = 0;
};

TEST_F(BasicTextLoad, PutsTheProgramWhereASnapshotWould) {
    std::string listing = "20 PRINT \"HI\"\r\n10 CLS\r\n30 GOTO 10\r\n";
    file_write("hello.bas", text_of(listing));
    ASSERT_EQ(basic_text_load_file("hello.bas"), 0);
    Bytes program = tokenize(listing);
    EXPECT_EQ(Bytes(main_memory.bytes + 0x7AE9, main_memory.bytes + 0x7AE9 + program.size()),
              program);
    // The word at 0x78A4 holds the address of the program's first byte, and the one at 0x78F9 the
    // address just after its two ending zeros.
    EXPECT_EQ(word_at(0x78A4), 0x7AE9);
    EXPECT_EQ(word_at(0x78F9), 0x7AE9 + program.size());
    // The byte after the program keeps the pattern, and the program counter is unchanged: the
    // listing is loaded but not started.
    EXPECT_EQ(main_memory.bytes[0x7AE9 + program.size()], 0xA5);
    EXPECT_EQ(cpu.pc, 0x1234);

    // The same program as a snapshot leaves memory exactly alike.
    std::vector<uint8_t> after_listing(main_memory.bytes, main_memory.bytes + 0x10000);
    // The pattern is restored first; otherwise bytes left by the listing could make the two
    // results look alike.
    std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
    Bytes file(24, 0);
    // Type 0xF0 here marks a BASIC program, and 0xE9 with 0x7A is the start address 0x7AE9, low
    // byte first. The program follows the 24 bytes of header.
    file[21] = 0xF0;
    file[22] = 0xE9;
    file[23] = 0x7A;
    for (uint8_t x : program) file.push_back(x);
    file_write("hello.vz", file);
    ASSERT_EQ(snapshot_load_file("hello.vz", SNAPSHOT_WHILE_RUNNING), 0);
    EXPECT_EQ(std::vector<uint8_t>(main_memory.bytes, main_memory.bytes + 0x10000), after_listing);
}

TEST_F(BasicTextLoad, FailuresLoadNothingAndSayWhy) {
    file_write("bad.bas", text_of("10 PRINT\n20 GOTO 10\nPRINT\n"));
    file_write("binary.bas", {'1', '0', ' ', 0, 1, 2});
    file_write("empty.bas", {});
    std::string big;
    // Each line is stored in 4 + 55 + 1 = 60 bytes whatever the digits of its number, so a hundred
    // lines and the two ending zeros take 6002 bytes.
    for (int i = 0; i < 100; i++) big += std::to_string(i) + " " + std::string(55, 'A') + "\n";
    file_write("big.bas", text_of(big));
    // Starts as a valid listing, so the refusal has to come from its size of 10 MB.
    file_make_sparse("huge.bas", text_of("10 A\n"), 10 << 20);
    mkdir("folder.bas", 0700);
    struct Case {
        const char *path;
        int32_t top;
        const char *message;
    };
    // From 0x7AE9 to 0x8FFF, both included, there are 0x9000 - 0x7AE9 = 5399 bytes, fewer than the
    // 6002 that big.bas needs.
    const Case cases[] = {
        {"bad.bas", 0xFFFF, "bad.bas: line 3: no line number\n"},
        {"binary.bas", 0xFFFF, "binary.bas: not a BASIC listing (it holds zero bytes)\n"},
        {"empty.bas", 0xFFFF, "empty.bas: holds no BASIC program lines\n"},
        {"missing.bas", 0xFFFF, "missing.bas: cannot be opened\n"},
        {"folder.bas", 0xFFFF, "folder.bas: cannot be opened\n"},
        {"huge.bas", 0xFFFF, "huge.bas: larger than 262144 bytes, too large for a BASIC listing\n"},
        // 100 lines of 5 + 55 or so bytes: about 6 KB, more than an 8 KB machine has left.
        {"big.bas", 0x8FFF,
         "big.bas: the program takes 6002 bytes; memory from 0x7AE9 to its "
         "top at 0x8FFF holds 5399\n"},
    };
    for (const Case &c : cases) {
        memory_setting_set(&MachineConfig::memory_top, c.top);
        testing::internal::CaptureStderr();
        EXPECT_EQ(basic_text_load_file(c.path), 1) << c.path;
        // Every message of the emulator starts so.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("tarn: ") + c.message);
        // Holds for big.bas too: the size is checked before anything is written, so no part of a
        // program is left behind.
        EXPECT_TRUE(memory_untouched()) << c.path;
    }
    // The same program fits a larger machine.
    memory_setting_set(&MachineConfig::memory_top, 0xB7FF);
    EXPECT_EQ(basic_text_load_file("big.bas"), 0);
    EXPECT_EQ(word_at(0x78F9), 0x7AE9 + 6002);
}

// Lines longer than the editor's 64 characters are what the machine stores
// and what tarn-vz list writes: they load, with one line naming them.
TEST_F(BasicTextLoad, LongLinesLoadWithOneLineNamingThem) {
    const std::string long_text = "PRINT \"" + std::string(70, 'X') + "\"";
    const std::string listing =
        "10 CLS\n20 " + long_text + "\n30 REM " + std::string(60, 'R') + "\n40 END\n";
    file_write("long.bas", text_of(listing));
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    testing::internal::CaptureStderr();
    ASSERT_EQ(basic_text_load_file("long.bas"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: long.bas: lines 20, 30 longer than the 64 characters a typed line holds; "
              "loaded as the machine stores them\n");
    Bytes program;
    BasicTextError error;
    // Calls the tokeniser directly with limit 0, because the tokenize() helper's default of 64
    // would refuse this listing.
    ASSERT_TRUE(basic_text_tokenize(listing.data(), listing.size(), 0x7AE9, 0, program, error));
    EXPECT_EQ(Bytes(main_memory.bytes + 0x7AE9, main_memory.bytes + 0x7AE9 + program.size()),
              program);
    EXPECT_EQ(basic_text_long_lines(listing.data(), listing.size(), 64),
              (std::vector<long>{20, 30}));
}

// The typist types a tab as a space; the tokeniser takes it so too, so that
// loading and typing a listing give the same program.
TEST_F(BasicTextLoad, TabIsASpace) {
    const struct {
        const char *with_tabs;
        const char *with_spaces;
    } cases[] = {
        {"10\tPRINT\t1\n", "10 PRINT 1\n"},
        {"\t20 A$=\"\tB\"\n", " 20 A$=\" B\"\n"},
        {"30 REM\tx\t\n", "30 REM x \n"},
    };
    for (const auto &c : cases) {
        Bytes with_tabs, with_spaces;
        BasicTextError error;
        ASSERT_TRUE(basic_text_tokenize(c.with_tabs, std::strlen(c.with_tabs), 0x7AE9, 64,
                                        with_tabs, error))
            << c.with_tabs << ": " << error.reason;
        ASSERT_TRUE(basic_text_tokenize(c.with_spaces, std::strlen(c.with_spaces), 0x7AE9, 64,
                                        with_spaces, error));
        EXPECT_EQ(with_tabs, with_spaces) << c.with_tabs;
    }
}

// Characters no key of the machine makes are left out, as typing the line
// leaves them, with a warning naming the lines; a {XX} byte keeps its byte.
TEST_F(BasicTextLoad, UntypableCharactersAreLeftOutWithAWarning) {
    const struct {
        const char *given;
        const char *as_typed;
    } cases[] = {
        {"10 PRINT \"A~B|C\"\n", "10 PRINT \"ABC\"\n"},
        {"20 REM `X}\n", "20 REM X\n"},
        {"30 A=1|2\n", "30 A=12\n"},
    };
    for (const auto &c : cases) {
        Bytes given, as_typed;
        BasicTextError error;
        ASSERT_TRUE(basic_text_tokenize(c.given, std::strlen(c.given), 0x7AE9, 64, given, error))
            << c.given << ": " << error.reason;
        ASSERT_TRUE(
            basic_text_tokenize(c.as_typed, std::strlen(c.as_typed), 0x7AE9, 64, as_typed, error));
        EXPECT_EQ(given, as_typed) << c.given;
    }

    const std::string listing = "10 PRINT \"{7E}{7C}\"\n20 PRINT \"A~\"\n30 END\n 40 REM |\n";
    EXPECT_EQ(basic_text_untypable_lines(listing.data(), listing.size()),
              (std::vector<long>{20, 40}));
    file_write("odd.bas", text_of(listing));
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    testing::internal::CaptureStderr();
    ASSERT_EQ(basic_text_load_file("odd.bas"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: odd.bas: lines 20, 40: characters the VZ keyboard has no key for (` | } ~) "
              "left out, as typing would leave them ({XX} writes a byte)\n");
    // The escaped bytes are kept.
    const uint8_t *line10 = main_memory.bytes + 0x7AE9 + 4;
    EXPECT_EQ(Bytes(line10, line10 + 5), (Bytes{0xB2, ' ', '"', 0x7E, 0x7C}));
}

} // namespace
