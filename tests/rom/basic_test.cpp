// The interpreter's portable C run natively: tokenizer, line store,
// expressions and statements, with the machine side in basic_host.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/rom/basic_host.h"

namespace {

// Words are stored low byte first, as the Z80 does it: the bytes E9 7A read as 7AE9.
uint16_t word(uint16_t a) {
    return vz_mem[a] | vz_mem[a + 1] << 8;
}

std::vector<uint8_t> crunch(const std::string &text) {
    std::vector<uint8_t> buf(text.begin(), text.end());
    // tok_crunch works in place on text ended by a zero and returns the new length. That length
    // leaves out the closing zero, so the expected bytes in the tests end with the last real one:
    // "?A" gives two bytes.
    buf.push_back(0);
    uint8_t n = tok_crunch(buf.data());
    buf.resize(n);
    return buf;
}

// Types the program lines, then runs the command and returns its output.
std::string run_program(const std::vector<std::string> &lines, const std::string &command = "RUN") {
    // The reset empties memory, tape, printer and notes, so a test sees only what this program
    // did. Calls of basic_host_run that follow in the same test go on with the state the program
    // left.
    basic_host_reset();
    for (const std::string &l : lines) basic_host_run(l);
    return basic_host_run(command);
}

struct TokenCase {
    const char *text;
    std::vector<uint8_t> bytes;
};

TEST(BasicTokens, CrunchUsesTheMachinesTokenValues) {
    // Text in quotes, after REM and in DATA stays as letters, but DATA ends at the colon, so the
    // GOTO behind it becomes a token. The token for TAB includes its parenthesis, so the 3 follows
    // it at once. A<>B gives two tokens, one for each sign, and small letters are recognised as
    // keywords too.
    const TokenCase cases[] = {
        {"PRINT 2+3*4", {0xB2, ' ', '2', 0xCD, '3', 0xCF, '4'}},
        {"?A", {0xB2, 'A'}},
        {"FORI=1TO9STEP2", {0x81, 'I', 0xD5, '1', 0xBD, '9', 0xCC, '2'}},
        {"IF A<>B THEN 10 ELSE 20",
         {0x8F, ' ', 'A', 0xD6, 0xD4, 'B', ' ', 0xCA, ' ', '1', '0', ' ', 0x95, ' ', '2', '0'}},
        {"PRINT \"FOR TO\"", {0xB2, ' ', '"', 'F', 'O', 'R', ' ', 'T', 'O', '"'}},
        {"REM GOTO", {0x93, ' ', 'G', 'O', 'T', 'O'}},
        {"DATA TO,1:GOTO 5", {0x88, ' ', 'T', 'O', ',', '1', ':', 0x8D, ' ', '5'}},
        {"A$=LEFT$(B$,2)", {'A', '$', 0xD5, 0xF8, '(', 'B', '$', ',', '2', ')'}},
        {"X=INP(1)+INT(2)", {'X', 0xD5, 0xDB, '(', '1', ')', 0xCD, 0xD8, '(', '2', ')'}},
        {"PRINT TAB(3);INKEY$", {0xB2, ' ', 0xBC, '3', ')', ';', 0xC9}},
        {"' NOTE", {0xFB, ' ', 'N', 'O', 'T', 'E'}},
        {"mode(1)", {0x9D, '(', '1', ')'}},
    };
    for (const TokenCase &c : cases) EXPECT_EQ(crunch(c.text), c.bytes) << c.text;
}

TEST(BasicTokens, EveryKeywordCrunchesToItsTokenAndListsBack) {
    for (int t = 0x80; t <= 0xFB; t++) {
        // the table marks each keyword's last character with bit 7
        std::string k;
        // While k is empty the test on p[-1] is skipped, so nothing before the keyword is read.
        // After that p[-1] is the character just added, and bit 7 in it ends the loop. The mask
        // takes that bit off again, so k holds plain letters.
        for (const char *p = tok_keyword(static_cast<uint8_t>(t)); k.empty() || !(p[-1] & 0x80);
             p++)
            k += static_cast<char>(*p & 0x7F);
        // An entry spelled "?" cannot be checked by typing it, since a typed ? becomes the token
        // of PRINT, B2, whatever t is.
        if (k == "?") continue;
        std::vector<uint8_t> b = crunch(k);
        if (k == "OPEN" || k == "CLOSE" || k == "LOAD" || k == "SAVE") {
            // left as letters for the DOS, as the machine's cruncher does
            EXPECT_EQ(b, std::vector<uint8_t>(k.begin(), k.end())) << k;
            continue;
        }
        // a few keywords start with another one (DEFINT after DEF is fine)
        ASSERT_FALSE(b.empty()) << k;
        EXPECT_EQ(b[0], t) << k;
    }
}

TEST(BasicTokens, TheDosWordsStayLettersAndTheirOldTokensStillList) {
    auto bytes = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(crunch("OPEN\"F\",1:CLOSE\"F\""), bytes("OPEN\"F\",1:CLOSE\"F\""));
    std::vector<uint8_t> cassette = bytes("LOAD\"X\":SAVE\"Y\":");
    // CLOAD and CSAVE do become tokens, although LOAD and SAVE inside them are words that stay
    // letters on their own.
    cassette.insert(cassette.end(), {0xB9, ':', 0xBA});
    EXPECT_EQ(crunch("load\"X\":save\"Y\":cload:csave"), cassette);
    // RUN stays a token, in BRUN too.
    EXPECT_EQ(crunch("RUN\"G\":BRUN\"C\""),
              (std::vector<uint8_t>{0x8E, '"', 'G', '"', ':', 'B', 0x8E, '"', 'C', '"'}));
    // A program stored before keeps its tokens, and LIST spells them out.
    std::vector<uint8_t> line = {0, 0, 10, 0, 0xA2, '"', 'F', '"', ':', 0xA7, ':', 0xAD, 0xA6, 0};
    // tok_list_line writes through con_putc and not through basic_host_run, so the screen has to
    // be cleared by hand. The line starts with two bytes of link and the number 10, low byte
    // first, and its text runs to the zero.
    basic_host.screen.clear();
    tok_list_line(line.data());
    EXPECT_EQ(basic_host.screen, "10 OPEN\"F\":LOAD:SAVECLOSE");
}

TEST(BasicLines, StoredLinesKeepOrderLinksAndEnd) {
    basic_host_reset();
    basic_host_run("20 PRINT 2");
    basic_host_run("10 PRINT 1");
    basic_host_run("30 END");
    basic_host_run("20 PRINT 22");
    basic_host_run("30");
    // Each stored line is a two-byte link, a two-byte number, the text and a zero. The link is the
    // address of the next line, and a link of zero ends the chain. The lines were typed as 20, 10,
    // 30, then 20 again and 30 alone, so a sorted chain with one replaced and one deleted line is
    // left: 10 and 20.
    uint16_t p = 0x7AE9;
    std::vector<uint16_t> numbers;
    while (word(p)) {
        numbers.push_back(word(p + 2));
        uint16_t next = word(p);
        // The text begins behind link and number, and its closing zero is found at q, so the next
        // line has to start at q + 1.
        uint16_t q = p + 4;
        while (vz_mem[q]) q++;
        EXPECT_EQ(next, q + 1) << "link of line " << word(p + 2);
        p = next;
    }
    EXPECT_EQ(numbers, (std::vector<uint16_t>{10, 20}));
    // p now stands on the zero link that ends the chain. The end of the program is the address
    // right after those two bytes.
    EXPECT_EQ(word(0x78F9), p + 2);
    EXPECT_EQ(basic_host_run("LIST"), "10 PRINT 1\n20 PRINT 22\n");
}

struct ExprCase {
    const char *expr;
    const char *shown;
};

// Each case typed on a freshly reset interpreter, with the prefix in front.
template <size_t N> void expect_each_shown(const ExprCase (&cases)[N], const std::string &prefix) {
    for (const ExprCase &c : cases) {
        basic_host_reset();
        EXPECT_EQ(basic_host_run(prefix + c.expr), c.shown) << c.expr;
    }
}

TEST(BasicExpressions, PrintShowsTheValue) {
    // A number is printed with a blank or a minus sign in front and a blank behind; strings get
    // neither. True is -1 and false 0, and AND and OR work on bits: 5 AND 3 is 101 and 011, which
    // gives 1. The power comes before the sign, so -2^2 is -4. A comma goes on to the next
    // multiple of 16: " 1 " fills three columns and 13 blanks follow.
    const ExprCase cases[] = {
        {"2+3*4", " 14 \n"},
        {"(2+3)*4", " 20 \n"},
        {"-2^2", "-4 \n"},
        {"2^10", " 1024 \n"},
        {"7/2", " 3.5 \n"},
        {"-7/2", "-3.5 \n"},
        {"10-2-3", " 5 \n"},
        {"1<2;2<1;1=1;2>=3;3<>3", "-1  0 -1  0  0 \n"},
        {"5 AND 3;5 OR 3;NOT 0", " 1  7 -1 \n"},
        {"1+2=3 AND 2<3", "-1 \n"},
        {"ABS(-5);SGN(-3);SGN(0);INT(9)", " 5 -1  0  9 \n"},
        {"SQR(17);SQR(16)", " 4.12311  4 \n"},
        {"LEN(\"HELLO\")", " 5 \n"},
        {"\"AB\"+\"CD\"", "ABCD\n"},
        {"LEFT$(\"HELLO\",2);RIGHT$(\"HELLO\",3);MID$(\"HELLO\",2,3)", "HELLOELL\n"},
        {"MID$(\"HELLO\",4);MID$(\"HI\",5);LEFT$(\"HI\",9)", "LOHI\n"},
        {"ASC(\"A\");CHR$(66);VAL(\"-12\");STR$(7)", " 65 B-12  7\n"},
        {"\"A\"<\"B\";\"AB\"=\"AB\";\"B\">\"AB\"", "-1 -1 -1 \n"},
        {"32767+0;-32767-1", " 32767 -32768 \n"},
        {"PEEK(30889)", " 0 \n"},
        {"1,2", " 1               2 \n"},
        {"TAB(4);1", "     1 \n"},
        {"((((((((((1))))))))))", " 1 \n"},
    };
    expect_each_shown(cases, "PRINT ");
}

TEST(BasicExpressions, ErrorsAreReportedAndLeaveThePrompt) {
    // Several cases sit one step past a limit: column 128 and row 64 on a 128 by 64 picture, and
    // index 4 of an array whose last index is 3. Expressions nested too deeply end with ?OM and do
    // not run over the stack, while the ten parentheses of the test above are still accepted. A
    // typed command has no line number, so no message here says IN.
    const ExprCase cases[] = {
        {"PRINT 1/0", "?/0 ERROR\n"},
        {"PRINT 1E38*10", "?OV ERROR\n"},
        {"PRINT 2^200", "?OV ERROR\n"},
        {"PRINT 1/(1-1)", "?/0 ERROR\n"},
        {"POKE -65536,1", "?FC ERROR\n"},
        {"SET(128,0)", "?FC ERROR\n"},
        {"RESET(0,64)", "?FC ERROR\n"},
        {"PRINT CHR$(-1)", "?FC ERROR\n"},
        {"PRINT \"A\"+1", "?TM ERROR\n"},
        {"PRINT (1", "?SN ERROR\n"},
        {"PRINT ASC(\"\")", "?FC ERROR\n"},
        {"GOTO 100", "?UL ERROR\n"},
        {"RETURN", "?RG ERROR\n"},
        {"NEXT", "?NF ERROR\n"},
        {"CONT", "?CN ERROR\n"},
        {"READ A", "?OD ERROR\n"},
        {"DIM A(3):PRINT A(4)", "?BS ERROR\n"},
        {"DIM A(3):DIM A(3)", "?DD ERROR\n"},
        {"FOO", "?SN ERROR\n"},
        {"PRINT ((((((((((((((1))))))))))))))", "?OM ERROR\n"},
        {"PRINT --------------------1", "?OM ERROR\n"},
        {"PRINT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT 1", "?OM ERROR\n"},
    };
    expect_each_shown(cases, "");
}

struct ProgramCase {
    std::vector<std::string> lines;
    const char *shown;
};

TEST(BasicStrings, StringAndInstrGiveTheClassicResults) {
    // Positions count from 1, and 0 means not found. An empty search text is found at the start
    // position if that lies within the string: INSTR(3,"HELLO","") gives 3, but 255 gives 0, and
    // so does an empty string searched. In the last case the letters A fill positions 1 to 120 and
    // B is at 121, so "AB" begins at 120. STRING$ takes only the first character of a string
    // argument.
    const ExprCase cases[] = {
        {"STRING$(3,65)", "AAA\n"},
        {"STRING$(2,\"XY\")", "XX\n"},
        {"STRING$(0,65);\"|\"", "|\n"},
        {"LEN(STRING$(255,42))", " 255 \n"},
        {"STRING$(2,CHR$(66))+STRING$(1,67)", "BBC\n"},
        {"INSTR(\"HELLO\",\"L\")", " 3 \n"},
        {"INSTR(4,\"HELLO\",\"L\")", " 4 \n"},
        {"INSTR(5,\"HELLO\",\"L\")", " 0 \n"},
        {"INSTR(\"HELLO\",\"LO\")", " 4 \n"},
        {"INSTR(\"HELLO\",\"LOX\")", " 0 \n"},
        {"INSTR(\"AAAB\",\"AAB\")", " 2 \n"},
        {"INSTR(\"HELLO\",\"HELLO\")", " 1 \n"},
        {"INSTR(\"HI\",\"HIT\")", " 0 \n"},
        {"INSTR(\"HELLO\",\"Z\")", " 0 \n"},
        {"INSTR(9,\"HELLO\",\"L\")", " 0 \n"},
        {"INSTR(255,\"HELLO\",\"\")", " 0 \n"},
        {"INSTR(3,\"HELLO\",\"\")", " 3 \n"},
        {"INSTR(\"\",\"\")", " 0 \n"},
        {"INSTR(\"\",\"A\")", " 0 \n"},
        {"INSTR(2,STRING$(120,65)+\"B\",\"AB\")", " 120 \n"},
    };
    expect_each_shown(cases, "PRINT ");
    // Counts and codes have to fit a byte, so 256 and -1 are refused, and the start of INSTR may
    // not be 0. An argument of the wrong type gives ?TM, a missing one ?SN.
    const ExprCase errors[] = {
        {"PRINT STRING$(256,65)", "?FC ERROR\n"},
        {"PRINT STRING$(-1,65)", "?FC ERROR\n"},
        {"PRINT STRING$(3,256)", "?FC ERROR\n"},
        {"PRINT STRING$(3,\"\")", "?FC ERROR\n"},
        {"PRINT STRING$(\"A\",65)", "?TM ERROR\n"},
        {"PRINT STRING$(3)", "?SN ERROR\n"},
        {"PRINT INSTR(0,\"A\",\"A\")", "?FC ERROR\n"},
        {"PRINT INSTR(256,\"A\",\"A\")", "?FC ERROR\n"},
        {"PRINT INSTR(\"A\",1)", "?TM ERROR\n"},
        {"PRINT INSTR(1,2,\"A\")", "?TM ERROR\n"},
        {"PRINT INSTR(\"A\")", "?SN ERROR\n"},
    };
    for (const ExprCase &c : errors) {
        basic_host_reset();
        EXPECT_EQ(basic_host_run(c.expr), c.shown) << c.expr;
    }
}

TEST(BasicStrings, StringReportsAFullStringSpace) {
    // the test machine has 256 bytes of string space
    const std::string out =
        run_program({"10 A$=STRING$(200,65)", "20 B$=STRING$(100,66)", "30 PRINT \"NO\""});
    // A$ holds 200 of the 256 bytes and is still in use, so the 100 bytes for B$ find no room even
    // after a collection.
    EXPECT_EQ(out, "?OS ERROR IN 20\n");
    // The failed assignment leaves both variables as they were: A$ whole and B$ empty.
    EXPECT_EQ(basic_host_run("PRINT LEN(A$);ASC(A$);LEN(B$)"), " 200  65  0 \n");
}

// Before each statement the unused strings are collected unless a whole
// string's room (255 bytes) is free, so a statement that makes one string
// never stops for want of the space its garbage holds; ?OS comes only when
// the strings in use leave no room (the test machine has 256 bytes).
TEST(BasicStrings, StringHeavyLoopsDoNotRunOutOfRoom) {
    struct Case {
        std::vector<std::string> lines;
        const char *shown;
    };
    // Sixty rounds with a new string of 88 bytes make more than 5000 bytes, about twenty times the
    // string space. The results show that the contents survive too: the second loop drops the
    // first letter and adds CHR$(64+I) each time, so the last three rounds, 24 to 26, leave XYZ at
    // the end. In the third loop 30 of the 120 letters have been replaced, so the first one is
    // still A.
    const Case cases[] = {
        {{"10 A$=STRING$(88,65)", "20 FOR I=1 TO 60:A$=LEFT$(A$,87)+\"B\":NEXT",
          "30 PRINT LEN(A$);RIGHT$(A$,2)"},
         " 88 AB\n"},
        {{"10 A$=STRING$(86,65)", "20 FOR I=1 TO 26:A$=MID$(A$,2)+CHR$(64+I):NEXT",
          "30 PRINT LEN(A$);RIGHT$(A$,3)"},
         " 86 XYZ\n"},
        {{"10 A$=STRING$(120,65)", "20 FOR I=1 TO 30:A$=RIGHT$(A$,119)+\"C\":NEXT",
          "30 PRINT LEN(A$);LEFT$(A$,1);RIGHT$(A$,1)"},
         " 120 AC\n"},
        // three strings of 88 are in use at the last statement: ?OS after all
        {{"10 A$=STRING$(88,65):B$=STRING$(88,66)", "20 C$=A$+\"C\"", "30 PRINT \"NO\""},
         "?OS ERROR IN 20\n"},
    };
    for (const Case &c : cases) {
        basic_host_reset();
        EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[1];
    }
}

// A statement that makes more strings than the space holds goes on: the
// unused ones are collected when an allocation does not fit, keeping the
// strings an expression holds while it works out the rest (the left side
// of + and of a comparison, the string of LEFT$, MID$, RIGHT$ and INSTR
// while their numbers are worked out, a function's own parameter). ?OS
// comes only when the strings in use leave no room (256 bytes here).
TEST(BasicStrings, StringsAreCollectedWithinAStatement) {
    struct Case {
        std::vector<std::string> lines;
        const char *shown;
    };
    // The first case makes four strings of 120 bytes in one statement, 480 in all, and prints the
    // sum of their lengths. In the second, 50 letters, then the five characters AAAXY from
    // position 38 on, then AAZ give a length of 58. With A$ of 30 letters the four LENs add up to
    // 240, so 240 - 200 = 40 is the code of "(" and 240 - 209 = 31 is the position of X. At the
    // end, 129 bytes in use and 129 for the new string make 258, two more than there are.
    const Case cases[] = {
        {{"10 A$=STRING$(60,65)", "20 PRINT LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)"},
         " 480 \n"},
        {{"10 A$=STRING$(40,65)", "20 B$=LEFT$(A$+A$,50)+MID$(A$+\"XY\",38)+RIGHT$(A$+\"Z\",3)",
          "30 PRINT LEN(B$);RIGHT$(B$,9);LEN(A$)"},
         " 58 AAAAXYAAZ 40 \n"},
        {{"10 A$=STRING$(50,65)", "20 PRINT A$+\"1\"<A$+\"2\";A$+A$>A$+\"B\";A$+\"C\"=A$+\"C\""},
         "-1  0 -1 \n"},
        {{"10 A$=STRING$(60,65)", "20 PRINT INSTR(A$+\"BC\"+A$,\"C\"+A$);INSTR(A$+A$,\"AB\")"},
         " 62  0 \n"},
        {{"10 A$=STRING$(50,65):X$=\"KEEP\"", "20 DEF FNR$(X$)=RIGHT$(X$+X$,3)+X$",
          "30 PRINT LEN(FNR$(A$+\"Z\"));FNR$(\"Q\");LEN(A$+A$);X$"},
         " 54 QQQ 100 KEEP\n"},
        {{"10 A$=\"ABCDEFGHIJKLMNOPQRST\"",
          "20 C$=MID$(A$+A$,LEN(A$+A$+A$+A$+A$)-90,3)+LEFT$(A$+A$,LEN(A$+A$+A$+A$)-75)",
          "30 PRINT C$"},
         "JKLABCDE\n"},
        // held strings that the collection would otherwise give up and
        // the next string overwrite: the LEN()s make 240 bytes of garbage
        {{"10 A$=STRING$(30,65)",
          "20 PRINT RIGHT$((A$+\"1\")+CHR$(LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)-200),4)"},
         "AA1(\n"},
        {{"10 A$=STRING$(30,65)",
          "20 PRINT MID$(A$+\"XY\",LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)-209,3)"},
         "XY\n"},
        {{"10 A$=STRING$(30,65)",
          "20 PRINT INSTR(A$+\"XY\",MID$(\"Y\",LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)-239))"},
         " 32 \n"},
        {{"10 A$=STRING$(30,65)",
          "20 PRINT A$+\"B\"=MID$(A$+\"B\",LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)-239)"},
         "-1 \n"},
        {{"10 X$=\"KEEP\":A$=STRING$(30,65)",
          "20 DEF FNR$(X$)=X$+CHR$(LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)-175)",
          "30 PRINT FNR$(\"Q\");X$"},
         "QAKEEP\n"},
        // the old string and the new one do not fit together
        {{"10 A$=STRING$(129,65)", "20 A$=LEFT$(A$,128)+\"B\"", "30 PRINT \"NO\""},
         "?OS ERROR IN 20\n"},
        {{"10 A$=STRING$(150,65)", "20 PRINT LEN(A$+LEFT$(A$,100))"}, "?OS ERROR IN 20\n"},
    };
    for (const Case &c : cases) {
        basic_host_reset();
        EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[1];
    }
}

// DEFINT, DEFSNG and DEFDBL are taken and change nothing, since every
// number is single precision; what follows them on the line still runs.
// DEFSTR makes the names that start with its letters strings (A and A$
// are then one variable) until RUN, CLEAR or NEW, or a DEFINT over them.
TEST(BasicStatements, DefIntSngDblAreTakenAndChangeNothing) {
    struct Case {
        std::vector<std::string> lines;
        const char *shown;
    };
    // A=2.5 after DEFINTA-Z still prints 2.5, so nothing is cut to a whole number. A DEFSTR goes
    // by the first letter alone, so D1, ZZ and the array E follow it, and a number assigned to
    // such a name, or a FOR over it, gives ?TM. RUN 30 inside a program also ends the DEFSTR,
    // which is why S=4 works there. A range that runs backwards, like C-A, is a syntax error.
    const Case cases[] = {
        {{"10 CLEAR 600:RANDOM:DEFINTA-Z", "20 A=2.5:PRINT A"}, " 2.5 \n"},
        {{"10 DEFSNG A,B:DEFDBL X-Z:PRINT 7/2"}, " 3.5 \n"},
        {{"10 DEFINT I:FOR I=1 TO 2:PRINT I;:NEXT"}, " 1  2 "},
        {{"10 DEFSTR A-C:A=\"X\":B=A+\"Y\":PRINT A;B;C;\"/\";A$;LEN(B$)"}, "XXY/X 2 \n"},
        {{"10 DEFSTR X:X=\"Q\":Y=2:PRINT X;Y"}, "Q 2 \n"},
        {{"10 DEFSTR A,D-E , Z:D1=\"D\":E(2)=\"E\":ZZ=\"Z\":PRINT D1;E(2);ZZ;B"}, "DEZ 0 \n"},
        {{"10 DEFSTR A:A=5"}, "?TM ERROR IN 10\n"},
        {{"10 DEFSTR A-Z:FOR I=1 TO 2"}, "?TM ERROR IN 10\n"},
        {{"10 DEFSTR K:DEFINT K:K=3:PRINT K"}, " 3 \n"},
        {{"10 DEFSTR S:S=\"A\"", "20 RUN 30", "30 S=4:PRINT S"}, " 4 \n"},
        {{"10 DEFSTR S:CLEAR:S=4:PRINT S"}, " 4 \n"},
        {{"10 DEFSTR F:DEF FNF(X)=STRING$(X,42)", "20 PRINT FNF(3)"}, "***\n"},
        {{"10 DEFSTR"}, "?SN ERROR IN 10\n"},
        {{"10 DEFSTR C-A"}, "?SN ERROR IN 10\n"},
        {{"10 DEFINT 5"}, "?SN ERROR IN 10\n"},
        {{"10 DEFSTR A-"}, "?SN ERROR IN 10\n"},
    };
    for (const Case &c : cases) {
        basic_host_reset();
        EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[0];
    }
}

TEST(BasicErrors, ErrAndErlHoldTheLastError) {
    struct Case {
        std::vector<std::string> lines;
        const char *command, *shown, *err_erl;
    };
    // ERR and ERL are read by a second command, so they have to outlast the end of the first. An
    // error in a typed command has no line and gives 65535 for ERL. STOP prints a BREAK message
    // but is not an error and leaves both at 0.
    const Case cases[] = {
        {{}, "PRINT 1", " 1 \n", " 0  0 \n"},
        {{"10 A=1", "20 A=A/0"}, "RUN", "?/0 ERROR IN 20\n", " 11  20 \n"},
        {{"10 PRINT 1", "30 GOTO 5"}, "RUN", " 1 \n?UL ERROR IN 30\n", " 8  30 \n"},
        {{"10 PRINT \"A\"+1"}, "RUN", "?TM ERROR IN 10\n", " 13  10 \n"},
        {{}, "PRINT CHR$(300)", "?FC ERROR\n", " 5  65535 \n"},
        {{"10 STOP"}, "RUN", "BREAK IN 10\n", " 0  0 \n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run_program(c.lines, c.command), c.shown) << c.command;
        EXPECT_EQ(basic_host_run("PRINT ERR;ERL"), c.err_erl) << c.command;
    }
    // read-only, numbers, and kept until the next error
    EXPECT_EQ(run_program({"10 PRINT 1/0"}), "?/0 ERROR IN 10\n");
    // ERR cannot be assigned to. The attempt is itself a new error, so it replaces the 11 and 10
    // of the program before it.
    EXPECT_EQ(basic_host_run("ERR=1"), "?SN ERROR\n");
    // The 2 is the code of the ?SN just made. ERL is a number without sign here: 65535 + 1 gives
    // 65536 and not 0.
    EXPECT_EQ(basic_host_run("PRINT ERR;ERL+1"), " 2  65536 \n");
    EXPECT_EQ(basic_host_run("PRINT \"X\"+ERR"), "?TM ERROR\n");
    EXPECT_EQ(basic_host_run("PRINT \"X\"+MEM"), "?TM ERROR\n");
    // The ?TM of the line before left code 13, and 13 * 2 is 26.
    EXPECT_EQ(basic_host_run("PRINT \"X\";ERR*2"), "X 26 \n");
}

TEST(BasicPrograms, RunGivesTheOutput) {
    const ProgramCase cases[] = {
        {{"10 FOR I=1 TO 3", "20 PRINT I;", "30 NEXT I", "40 PRINT \"END\""}, " 1  2  3 END\n"},
        {{"10 FOR I=10 TO 1 STEP -4:PRINT I;:NEXT"}, " 10  6  2 "},
        {{"10 FOR I=1 TO 2:FOR J=1 TO 2:PRINT I*10+J;:NEXT J,I"}, " 11  12  21  22 "},
        {{"10 GOSUB 100:PRINT \"B\";:END", "100 PRINT \"A\";:RETURN"}, "AB"},
        {{"10 IF 1=2 THEN PRINT \"X\" ELSE PRINT \"Y\"", "20 IF 2=2 THEN 40", "30 PRINT \"Z\"",
          "40 PRINT \"W\""},
         "Y\nW\n"},
        {{"10 READ A,B$,C", "20 PRINT A;B$;C", "30 DATA 5,\"HI, YOU\"", "40 DATA -7"},
         " 5 HI, YOU-7 \n"},
        {{"10 READ A:RESTORE:READ B:PRINT A+B", "20 DATA 21"}, " 42 \n"},
        {{"10 DIM A(5,2)", "20 FOR I=0 TO 5:A(I,2)=I*I:NEXT", "30 PRINT A(4,2);A(5,2)"},
         " 16  25 \n"},
        {{"10 A$=\"X\"", "20 FOR I=1 TO 3:A$=A$+\"Y\":NEXT", "30 PRINT A$;LEN(A$)"}, "XYYY 4 \n"},
        {{"10 B(3)=7:B$(2)=\"Q\"", "20 PRINT B(3);B$(2);B(10)"}, " 7 Q 0 \n"},
        {{"10 X=5:ON X-3 GOTO 20,30", "20 PRINT \"A\":END", "30 PRINT \"B\""}, "B\n"},
        {{"10 PRINT 1:STOP:PRINT 2"}, " 1 \nBREAK IN 10\n"},
        {{"10 A=1", "20 PRINT B"}, " 0 \n"},
        {{"10 PRINT \"A\";", "20 END", "30 PRINT \"C\""}, "A"},
        {{"10 PRINT 1/0"}, "?/0 ERROR IN 10\n"},
        {{"10 IF 1 THEN PRINT \"T\" ELSE PRINT \"F\"", "20 IF 0 GOTO 10 ELSE PRINT \"E\""},
         "T\nE\n"},
        {{"10 A$=\"HI\":IF A$=\"HI\" THEN B=1:PRINT B"}, " 1 \n"},
        {{"10 FOR I=1 TO 3:GOSUB 50:NEXT:END", "50 PRINT I;:RETURN"}, " 1  2  3 "},
        {{"10 FOR I=1 TO 0:PRINT \"IN\";:NEXT:PRINT I"}, "IN 2 \n"},
        {{"10 FOR I=32760 TO 32767 STEP 4:PRINT I;:NEXT"}, " 32760  32764 "},
    };
    for (const ProgramCase &c : cases) EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[0];
}

TEST(BasicPrograms, PrintAtMovesTheCursor) {
    basic_host_reset();
    EXPECT_EQ(basic_host_run("PRINT @ 70,\"X\";"), "X");
    // con_putc of the host moves the column alone, so V_CURSOR still holds what con_at stored
    // before the X was printed.
    EXPECT_EQ(word(V_CURSOR), 0x7000 + 70);
    EXPECT_EQ(basic_host_run("PRINT @512,1"), "\n?FC ERROR\n"); // on a fresh line after the X
}

TEST(BasicPrograms, ContinuesAfterStop) {
    EXPECT_EQ(run_program({"10 PRINT 1:STOP:PRINT 2"}), " 1 \nBREAK IN 10\n");
    EXPECT_EQ(basic_host_run("CONT"), " 2 \n");
}

TEST(BasicPrograms, ManyStringsSurviveGarbageCollection) {
    // far more string bytes than the 256-byte string space holds
    std::string out =
        run_program({"10 DIM S$(3)", "20 FOR I=1 TO 200", "30 S$(I AND 3)=STR$(I)+\"ABCDEFGHIJ\"",
                     "40 NEXT", "50 PRINT S$(0);S$(1);S$(2);S$(3)"});
    // I AND 3 picks the element: the last four rounds, 197 to 200, go to 1, 2, 3 and 0. Each of
    // these strings is 14 bytes long, the blank of STR$ included, and the 200 rounds make over
    // 2000 bytes.
    EXPECT_EQ(out, " 200ABCDEFGHIJ 197ABCDEFGHIJ 198ABCDEFGHIJ 199ABCDEFGHIJ\n");
}

TEST(BasicPrograms, InputReadsNumbersAndStrings) {
    basic_host_reset();
    basic_host_run("10 INPUT \"NAME\";N$,A");
    basic_host_run("20 PRINT N$;A*2");
    // One line serves both variables. The blank after the comma is skipped before the number, and
    // the line itself shows on the screen because edit_line echoes it.
    basic_host.input = {"BOB, 21"};
    EXPECT_EQ(basic_host_run("RUN"), "NAME? BOB, 21\nBOB 42 \n");
    basic_host.input = {"X", "5"};
    EXPECT_EQ(basic_host_run("RUN"), "NAME? X\n?? 5\nX 10 \n");
}

TEST(BasicPrograms, ListShowsLinesAsTyped) {
    const std::vector<std::string> lines = {
        "10 FOR I=1 TO 10 STEP 2: PRINT \"I=\";I, TAB(5);: NEXT I",
        "20 IF A$<>\"Q\" THEN GOSUB 100 ELSE END", "100 REM SUB: DATA, GOTO",
        "110 DATA 1,TO,\"X\":RETURN"};
    std::string expect;
    for (const std::string &l : lines) expect += l + "\n";
    // The lines were crunched to tokens when typed, and LIST turns them back, so equal text means
    // that blanks, quotes, REM and DATA all came through unchanged.
    EXPECT_EQ(run_program(lines, "LIST"), expect);
    EXPECT_EQ(basic_host_run("LIST 20"), lines[1] + "\n");
    EXPECT_EQ(basic_host_run("LIST 100-"), lines[2] + "\n" + lines[3] + "\n");
}

TEST(BasicPrograms, LprintAndLlistGoToThePrinter) {
    run_program({"10 LPRINT \"HI\";2"}, "RUN");
    // The printer gets CR and LF as they are, while the screen text of the host has '\n' for a CR.
    EXPECT_EQ(basic_host.printed, "HI 2 \r\n");
    basic_host.printed.clear();
    // The empty result shows that LLIST writes nothing to the screen. The printed text was cleared
    // before it, since the host collects it across commands.
    EXPECT_EQ(basic_host_run("LLIST"), "");
    EXPECT_EQ(basic_host.printed, "10 LPRINT \"HI\";2\r\n");
}

TEST(BasicPrograms, MachineStatementsReachTheMachine) {
    run_program({"10 MODE(1):COLOR 3,1:SET(5,6):X=POINT(5,6)",
                 "20 OUT 14,65:SOUND 12,3:POKE 32000,9", "30 PRINT X;INP(7);PEEK(32000);USR(21)"});
    EXPECT_EQ(basic_host.mode, 1);
    EXPECT_EQ(basic_host.color, (std::pair<uint8_t, uint8_t>{3, 1}));
    EXPECT_EQ(basic_host.pixels[6 * 128 + 5], 1);
    EXPECT_EQ(basic_host.ports, (std::vector<std::pair<uint8_t, uint8_t>>{{14, 65}}));
    EXPECT_EQ(basic_host.notes, (std::vector<std::pair<uint8_t, uint8_t>>{{12, 3}}));
    // X is the 1 that SET drew and POINT read back. INP(7) is 8 because the host's port gives its
    // number plus one, PEEK finds the 9 that was poked, and USR doubles 21 to 42.
    EXPECT_EQ(basic_host.screen, " 1  8  9  42 \n");
}

TEST(BasicPrograms, ResetClearsWhatSetDrew) {
    run_program({"10 MODE(1):SET(5,6):SET(7,8):RESET(5,6)"});
    // The two pixels are apart, so this shows that RESET clears its own pixel and leaves the other
    // one set.
    EXPECT_EQ(basic_host.pixels[6 * 128 + 5], 0);
    EXPECT_EQ(basic_host.pixels[8 * 128 + 7], 1);
}

TEST(BasicPrograms, CsaveAndCloadKeepTheProgram) {
    run_program({"10 PRINT \"SAVED\"", "20 END"}, "CSAVE \"PROG\"");
    ASSERT_EQ(basic_host.tape.size(), 1u);
    const HostRecording &r = basic_host.tape[0];
    EXPECT_EQ(r.name, "PROG");
    EXPECT_EQ(r.type, TAPE_BASIC);
    EXPECT_EQ(r.start, PROG_DEFAULT);
    EXPECT_EQ(r.start + r.bytes.size(), word(V_PROG_END));
    basic_host_run("NEW");
    EXPECT_EQ(basic_host_run("LIST"), "");
    // CSAVE appended to the tape without moving tape_pos, so the load finds the recording at
    // position 0 and needs no rewinding.
    EXPECT_EQ(basic_host_run("CLOAD"), "FOUND PROG\n");
    EXPECT_EQ(basic_host_run("RUN"), "SAVED\n");
    EXPECT_EQ(tape_type, TAPE_BASIC);
    // names are cut to 17 characters; no name is an empty one
    basic_host_run("CSAVE \"ABCDEFGHIJKLMNOPQRSTU\"");
    basic_host_run("CSAVE");
    // The letters A to Q are the first 17 of the name, and the four after them are dropped.
    EXPECT_EQ(basic_host.tape[1].name, "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(basic_host.tape[2].name, "");
}

TEST(BasicPrograms, CrunLoadsAndRunsFromTheStart) {
    run_program({"10 A=A+1:PRINT \"RUN\";A", "20 END"}, "CSAVE \"P\"");
    // A copy is needed, because the reset further down replaces the whole host and its tape with
    // it.
    const HostRecording saved = basic_host.tape[0];
    basic_host_run("NEW");
    basic_host_run("A=5");
    // the variables are cleared and the program runs from its first line
    EXPECT_EQ(basic_host_run("CRUN \"P\""), "FOUND P\nRUN 1 \n");
    EXPECT_EQ(basic_host_run("LIST"), "10 A=A+1:PRINT \"RUN\";A\n20 END\n");
    // from a program, CRUN replaces it and runs the loaded one
    basic_host_reset();
    for (const char *l : {"10 PRINT \"OLD\"", "20 CRUN", "30 PRINT \"NOT HERE\""})
        basic_host_run(l);
    basic_host.tape = {saved};
    EXPECT_EQ(basic_host_run("RUN"), "OLD\nFOUND P\nRUN 1 \n");
    // the end of the tape is a BREAK, and the program stays
    EXPECT_EQ(basic_host_run("CRUN"), "BREAK\n");
    EXPECT_EQ(basic_host_run("LIST"), "10 A=A+1:PRINT \"RUN\";A\n20 END\n");
}

TEST(BasicPrograms, CloadWithANamePassesOverOtherRecordings) {
    run_program({"10 PRINT \"FIRST\""}, "CSAVE \"ONE\"");
    basic_host_run("10 PRINT \"SECOND\"");
    basic_host_run("CSAVE \"TWO\"");
    basic_host_run("NEW");
    EXPECT_EQ(basic_host_run("CLOAD \"TWO\""), "FOUND ONE\nFOUND TWO\n");
    EXPECT_EQ(basic_host_run("RUN"), "SECOND\n");
    // a name no recording has: each one shown, then the tape ends
    basic_host.tape_pos = 0;
    // "ON" is the beginning of ONE, yet it does not match: a name has to agree in full. The
    // program from the load before stays and still runs.
    EXPECT_EQ(basic_host_run("CLOAD \"ON\""), "FOUND ONE\nFOUND TWO\nBREAK\n");
    EXPECT_EQ(basic_host_run("RUN"), "SECOND\n");
}

TEST(BasicPrograms, MachineCodeRecordingsLoadAtTheirAddressAndCrunStartsThem) {
    basic_host_reset();
    basic_host_run("10 PRINT \"KEPT\"");
    HostRecording code;
    code.type = TAPE_CODE;
    code.name = "MC";
    code.start = 0x8800;
    code.bytes = {0x3E, 0x41, 0xC9};
    // Two copies are on the tape because each load moves past one: the first is for CLOAD, the
    // second for CRUN.
    basic_host.tape = {code, code};
    EXPECT_EQ(basic_host_run("CLOAD"), "FOUND MC\n");
    EXPECT_EQ(std::vector<uint8_t>(vz_mem + 0x8800, vz_mem + 0x8803), code.bytes);
    // CLOAD only stores the code. A start would have gone through usr_call, which notes the
    // address, so 0 means that nothing was started.
    EXPECT_EQ(basic_host.usr_address, 0);
    // The first byte is wiped so that the 3E found after CRUN must come from the second load and
    // not from the first.
    vz_mem[0x8800] = 0;
    EXPECT_EQ(basic_host_run("CRUN"), "FOUND MC\n");
    EXPECT_EQ(basic_host.usr_address, 0x8800);
    EXPECT_EQ(vz_mem[0x8800], 0x3E);
    // the BASIC program is left alone
    EXPECT_EQ(basic_host_run("RUN"), "KEPT\n");
}

TEST(BasicPrograms, VerifyComparesTheRecordingWithThePrograms) {
    run_program({"10 PRINT 1", "20 PRINT 2"}, "CSAVE \"V\"");
    const std::string listing = basic_host_run("LIST");
    struct Case {
        const char *change; // typed before VERIFY, "" for none
        const char *shown;
    };
    const Case cases[] = {
        {"", "FOUND V\n"},
        {"20 PRINT 3", "FOUND V\n?TP ERROR\n"}, // same length, one byte differs
        {"20 PRINT 2", "FOUND V\n"},
        {"30 PRINT 4", "FOUND V\n?TP ERROR\n"}, // longer in memory
        {"30", "FOUND V\n"},
        {"20", "FOUND V\n?TP ERROR\n"}, // shorter in memory
        {"20 PRINT 2", "FOUND V\n"},
    };
    for (const Case &c : cases) {
        if (*c.change) basic_host_run(c.change);
        const std::string before = basic_host_run("LIST");
        // VERIFY passes the recording as a load does, so without the rewind the second case would
        // find the end of the tape.
        basic_host.tape_pos = 0;
        EXPECT_EQ(basic_host_run("VERIFY \"V\""), c.shown) << c.change;
        EXPECT_EQ(basic_host_run("LIST"), before) << c.change; // never changed
    }
    EXPECT_EQ(basic_host_run("LIST"), listing);
}

TEST(BasicPrograms, BadRecordingsStopWithAnError) {
    run_program({"10 PRINT \"OLD\""}, "CSAVE \"S\"");
    // a bad sum: ?TP ERROR, and the half-loaded program is gone
    basic_host.tape[0].bad_sum = true;
    EXPECT_EQ(basic_host_run("CLOAD"), "FOUND S\n?TP ERROR\n");
    EXPECT_EQ(basic_host_run("LIST"), "");
    // a BASIC program larger than the room below the stack is not stored
    basic_host_reset(0x7FFF);
    basic_host_run("10 PRINT \"STAYS\"");
    HostRecording big;
    big.name = "BIG";
    // With a top of 7FFF the strings start 256 bytes lower, and STACK_RESERVE below that ends the
    // room for a program. The recording fills the room from PROG_DEFAULT and is one byte longer,
    // the smallest size that has to be refused.
    big.bytes.assign(0x7FFF - 256 - STACK_RESERVE - PROG_DEFAULT + 1, 0x20);
    basic_host.tape = {big};
    EXPECT_EQ(basic_host_run("CLOAD"), "FOUND BIG\n?TP ERROR\n");
    // This is the address the last byte would have gone to. It is still 0 and not 20, so nothing
    // was stored there.
    EXPECT_EQ(vz_mem[0x7FFF - 256 - STACK_RESERVE], 0);
    // The old program is gone all the same: a failed CLOAD leaves an empty program even when the
    // recording was never copied.
    EXPECT_EQ(basic_host_run("LIST"), "");
}

TEST(BasicPrograms, DeleteRemovesALineRange) {
    const std::vector<std::string> prog = {"10 PRINT 1", "20 PRINT 2", "30 PRINT 3", "40 PRINT 4"};
    // The ends of a range need not exist: 15-35 takes out 20 and 30. An open end on either side
    // reaches to the first or the last line.
    const ExprCase cases[] = {
        {"DELETE 20", "10 PRINT 1\n30 PRINT 3\n40 PRINT 4\n"},
        {"DELETE 20-30", "10 PRINT 1\n40 PRINT 4\n"},
        {"DELETE 15-35", "10 PRINT 1\n40 PRINT 4\n"},
        {"DELETE -20", "30 PRINT 3\n40 PRINT 4\n"},
        {"DELETE 30-", "10 PRINT 1\n20 PRINT 2\n"},
        {"DELETE 40-65529", "10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n"},
        {"DELETE 10-40", ""},
    };
    for (const ExprCase &c : cases) {
        EXPECT_EQ(run_program(prog, c.expr), "") << c.expr;
        EXPECT_EQ(basic_host_run("LIST"), c.shown) << c.expr;
        // the chain is whole: lines go in and the rest still runs
        basic_host_run("25 PRINT 9");
        EXPECT_NE(basic_host_run("RUN").find(" 9 \n"), std::string::npos) << c.expr;
    }
    // A single number has to exist, unlike the ends of a range, so 25 is refused. So are a range
    // that runs backwards and one that holds no line. The loop accepts either error, but the
    // program must be untouched.
    const char *refused[] = {"DELETE 25", "DELETE 30-20", "DELETE", "DELETE 41-", "DELETE X"};
    for (const char *r : refused) {
        const std::string out = run_program(prog, r);
        EXPECT_TRUE(out == "?FC ERROR\n" || out == "?SN ERROR\n") << r << ": " << out;
        EXPECT_EQ(basic_host_run("LIST"), "10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n40 PRINT 4\n") << r;
    }
    EXPECT_EQ(run_program(prog, "DELETE 25"), "?FC ERROR\n");
    // from a program: the lines go, the program stops, the variables are cleared
    EXPECT_EQ(run_program({"10 A=5:PRINT A", "20 DELETE 30-", "30 PRINT 3"}), " 5 \n");
    EXPECT_EQ(basic_host_run("LIST"), "10 A=5:PRINT A\n20 DELETE 30-\n");
    EXPECT_EQ(basic_host_run("PRINT A"), " 0 \n");
}

TEST(BasicMemory, OutOfMemoryInsteadOfOverwritingTheStack) {
    basic_host_reset();
    // 2001 elements of 4 bytes are 8004 bytes, while from 7AE9 to 8FFF there are only about 5400.
    // The second DIM needs a little over 400 and shows that the failed one took nothing.
    EXPECT_EQ(basic_host_run("DIM A(2000)"), "?OM ERROR\n");
    EXPECT_EQ(basic_host_run("DIM B(100):B(100)=3:PRINT B(100)"), " 3 \n");
}

TEST(BasicMemory, ArraysTakeTheMemoryThatIsFree) {
    basic_host_reset(0xFFFF);
    EXPECT_EQ(basic_host_run("DIM B(2000):B(2000)=7:PRINT B(2000);B(1999)"), " 7  0 \n");
    EXPECT_EQ(basic_host_run("PRINT B(2001)"), "?BS ERROR\n");
    // the largest array that fits: 7 bytes of header, 4 a element, 64 spare
    basic_host_reset(0xFFFF);
    // strtol skips the blank that PRINT puts before the number and stops at the one behind it.
    const long free = std::strtol(basic_host_run("PRINT MEM").c_str(), nullptr, 10);
    // The array starts at index 0, so the last index is one less than the number of elements. With
    // 1000 bytes free, 1000 - 71 = 929 holds 232 elements, and the last index is 231.
    const long last = (free - 7 - 64) / 4 - 1;
    ASSERT_GT(last, 2000);
    // The DIM that is one element too long has to come first, since the one that fits uses up the
    // memory.
    EXPECT_EQ(basic_host_run("DIM A(" + std::to_string(last + 1) + ")"), "?OM ERROR\n");
    EXPECT_EQ(basic_host_run("DIM A(" + std::to_string(last) + "):A(" + std::to_string(last) +
                             ")=5:PRINT A(" + std::to_string(last) + ")"),
              " 5 \n");
    // The array has left only the spare bytes, so even one new simple variable is refused.
    EXPECT_EQ(basic_host_run("X=1"), "?OM ERROR\n");
    // sizes past 16 bits stop before they can wrap round
    const char *too_big[] = {"DIM C(16000)",   "DIM C(255,255)",       "DIM C(65534)",
                             "DIM C(65535)",   "DIM C(127,127,127,1)", "DIM C(16383,3)",
                             "DIM C(4095,15)", "DIM C(1,1,1,8191)"};
    // Cut to 16 bits, many of these sizes would look small: 256 * 256, 4096 * 16 and 2 * 2 * 2 *
    // 8192 elements are each 65536, which would become 0. For 65535 it is already the count of
    // elements, the index plus one, that would wrap. Each case starts from a reset, and the small
    // array afterwards shows that nothing of the failed one is left.
    for (const char *c : too_big) {
        basic_host_reset(0xFFFF);
        EXPECT_EQ(basic_host_run(c), "?OM ERROR\n") << c;
        EXPECT_EQ(basic_host_run("DIM D(10):D(10)=1:PRINT D(10)"), " 1 \n") << c;
    }
}

// The numbers a command prints.
std::vector<double> numbers_shown(const std::string &command) {
    // Reading stops at the first thing that is no number, so an error message gives a short or
    // empty list. That is why callers check the size before they use an element.
    std::istringstream in(basic_host_run(command));
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

TEST(BasicFunctions, RndOfANegativeNumberStartsItsOwnSequence) {
    basic_host_reset();
    // The negative argument sets the start of the sequence, and the three draws behind it follow
    // from that alone. The same line must therefore give the same four numbers after other draws
    // and after RANDOM.
    const std::string draw = "PRINT RND(-1);RND(0);RND(.5);RND(0)";
    const std::vector<double> first = numbers_shown(draw);
    ASSERT_EQ(first.size(), 4u);
    for (double f : first) {
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
    }
    numbers_shown("PRINT RND(0);RND(9)");
    EXPECT_EQ(numbers_shown(draw), first);
    numbers_shown("RANDOM");
    EXPECT_EQ(numbers_shown(draw), first);
    // Another argument has to start another sequence. The -1.5 of the next line shows that the
    // fraction counts as well and is not cut off first.
    EXPECT_NE(numbers_shown("PRINT RND(-2);RND(0);RND(.5);RND(0)"), first);
    EXPECT_NE(numbers_shown("PRINT RND(-1.5);RND(0);RND(.5);RND(0)"), first);
    // a whole number from 1 to n as before, now also reproducible
    numbers_shown("PRINT RND(-7)");
    std::vector<double> dice;
    // Sixty rolls follow the start with -7, one in each command, and are kept in order. After the
    // same start the second loop has to repeat them roll for roll, which shows that nothing
    // between two commands disturbs the sequence.
    for (int i = 0; i < 60; i++) {
        std::vector<double> v = numbers_shown("PRINT RND(6)");
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], static_cast<int>(v[0]));
        EXPECT_GE(v[0], 1);
        EXPECT_LE(v[0], 6);
        dice.push_back(v[0]);
    }
    numbers_shown("PRINT RND(-7)");
    for (double d : dice) EXPECT_EQ(numbers_shown("PRINT RND(6)"), std::vector<double>{d});
}

// n copies of c, then the text.
std::string run_of(size_t n, char c, const char *then) {
    std::string s(n, c);
    s += then;
    return s;
}

TEST(BasicPrint, TabPosAndCommaCountAlongTheWholeLine) {
    struct Case {
        std::string expr, shown;
    };
    // The column goes on past the 32 of the screen: TAB(33) gives 33 blanks, and the third number
    // starts at column 32. From column 20 a comma goes to 32, which makes 12 blanks and the one
    // before the number. TAB to a column already passed does nothing, so B and C stand together.
    // After @ 70 the column is 70 & 31 = 6.
    const Case cases[] = {
        {"TAB(33);\"DIAMOND\"", "                                 DIAMOND\n"},
        {"TAB(40);POS(0)", "                                         40 \n"},
        {"\"A\";TAB(3);\"B\";TAB(2);\"C\"", "A  BC\n"},
        {"1,2,3", " 1               2               3 \n"},
        {"STRING$(20,\"X\"),POS(0)", "XXXXXXXXXXXXXXXXXXXX             32 \n"},
        {"STRING$(35,\"X\");TAB(36);POS(0)", run_of(35, 'X', "  36 \n")},
        {"TAB(255);POS(0)", run_of(255, ' ', " 255 \n")},
        {"@ 70,POS(0)", " 6 \n"},
    };
    for (const Case &c : cases) {
        basic_host_reset();
        EXPECT_EQ(basic_host_run("PRINT " + c.expr), c.shown) << c.expr;
    }
    basic_host_reset();
    // X is printed in column 40 and leaves the printer at 41. The next multiple of 16 is 48, so
    // the comma gives 7 blanks, counted apart from the screen.
    basic_host_run("LPRINT TAB(40);\"X\",\"Y\"");
    EXPECT_EQ(basic_host.printed, run_of(40, ' ', "X") + run_of(7, ' ', "Y\r\n"));
}

TEST(BasicFunctions, DefFnDefinesOneArgumentFunctions) {
    const ProgramCase cases[] = {
        {{"10 DEF FNA(X)=X*X+1", "20 X=5:PRINT FNA(3);X;FNA(X)"}, " 10  5  26 \n"},
        {{"10 DEF FNR$(A$)=RIGHT$(A$,2)+\"!\"", "20 A$=\"KEEP\":PRINT FNR$(\"HELLO\");A$"},
         "LO!KEEP\n"},
        {{"10 DEF FNS(X)=X*X", "20 DEF FNC(X)=FNS(X)*X", "30 PRINT FNC(3);FNS(FNS(2))"},
         " 27  16 \n"},
        {{"10 DEFFNAB(Z)=Z/2+Y", "20 Y=1:PRINT FN AB (9);FNAB(1)*2"}, " 5.5  3 \n"},
        {{"10 DEF FNL(S$)=LEN(S$)", "20 PRINT FNL(\"ABC\"+\"DE\")"}, " 5 \n"},
        {{"10 DEF FNA(X)=1", "20 DEF FNA(X)=2", "30 PRINT FNA(0)"}, " 2 \n"},
        {{"10 DEF FNA(X)=X", "20 DEF FNA$(X)=STR$(X)", "30 PRINT FNA(1);FNA$(2)"}, " 1  2\n"},
        {{"10 FOR I=1 TO 3:DEF FNI(X)=X+I:PRINT FNI(10);:NEXT"}, " 11  12  13 "},
        // the parameter, new to the program, does not move the array under A(1)=
        {{"10 DEF FNF(Q)=Q*2", "20 DIM A(3):A(1)=FNF(5):A(2)=FNF(A(1)):PRINT A(0);A(1);A(2)"},
         " 0  10  20 \n"},
        {{"10 PRINT FNZ(1)"}, "?UF ERROR IN 10\n"},
        {{"10 DEF FNA(X)=X", "20 PRINT FNA(\"S\")"}, "?TM ERROR IN 20\n"},
        {{"10 DEF FNA$(X)=X", "20 PRINT FNA$(1)"}, "?TM ERROR IN 20\n"},
        {{"10 DEF FNA(X)=FNA(X)+1", "20 PRINT FNA(1)"}, "?OM ERROR IN 20\n"},
        {{"10 DEF FNA(X)=X+", "20 PRINT FNA(1)"}, "?SN ERROR IN 20\n"},
        {{"10 DEF A(X)=X"}, "?SN ERROR IN 10\n"},
    };
    for (const ProgramCase &c : cases)
        EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[0] << " " << c.lines.back();
    EXPECT_EQ(run_program({"10 PRINT FNZ(1)"}), "?UF ERROR IN 10\n");
    EXPECT_EQ(basic_host_run("PRINT ERR"), " 18 \n");
    // A typed DEF is refused, while a function defined by a program can still be called from typed
    // commands after the run.
    EXPECT_EQ(basic_host_run("DEF FNA(X)=X"), "?ID ERROR\n");
    // after a run the functions are known to typed commands; RUN forgets them
    EXPECT_EQ(run_program({"10 DEF FNH(X)=X/2"}), "");
    EXPECT_EQ(basic_host_run("PRINT FNH(5)"), " 2.5 \n");
    EXPECT_EQ(basic_host_run("CLEAR:PRINT FNH(5)"), "?UF ERROR\n");
    EXPECT_EQ(run_program({"10 DEF FN A (X) = X * 2"}, "LIST"), "10 DEF FN A (X) = X * 2\n");
}

// CLEAR n in the native build: the string space's size, as on the image.
TEST(BasicStrings, ClearSetsTheStringSpacesSize) {
    basic_host_reset();
    // There is no reset between the cases, so each one starts with the size the last left. CLEAR
    // without a number keeps the 100, and the two refused sizes keep the 3000. ?LS is about the
    // length of one string: 200 + 200 is more than 255, although 3000 bytes are free.
    const std::pair<const char *, const char *> cases[] = {
        {"CLEAR 100:PRINT FRE(\"\")", " 100 \n"},
        {"CLEAR:PRINT FRE(\"\")", " 100 \n"},
        {"CLEAR 100:A$=STRING$(200,65)", "?OS ERROR\n"},
        {"CLEAR 3000:A$=STRING$(200,65):B$=A$+A$:PRINT LEN(B$+A$)", "?LS ERROR\n"},
        {"CLEAR 3000:A$=STRING$(200,65):B$=A$+\"B\":PRINT LEN(B$)", " 201 \n"},
        {"CLEAR 3000:PRINT FRE(\"\")", " 3000 \n"},
        {"CLEAR -1", "?FC ERROR\n"},
        {"CLEAR 65535", "?OM ERROR\n"},
        {"PRINT FRE(\"\")", " 3000 \n"},
    };
    for (const auto &c : cases) EXPECT_EQ(basic_host_run(c.first), c.second) << c.first;
}

TEST(BasicErrors, OnErrorGotoRunsTheHandlerAndResumeGoesBack) {
    const ProgramCase cases[] = {
        // RESUME NEXT: on after the failing statement
        {{"10 ON ERROR GOTO 100", "20 PRINT \"A\";:X=1/0:PRINT \"B\";", "30 PRINT \"C\":END",
          "100 PRINT ERR;ERL;:RESUME NEXT"},
         "A 11  20 BC\n"},
        // RESUME: the failing statement again, after the handler mended it
        {{"10 ON ERROR GOTO 100", "20 D=0:PRINT 6/D:END", "100 D=3:RESUME"}, " 2 \n"},
        // RESUME line
        {{"10 ON ERROR GOTO 100", "20 GOTO 999", "30 PRINT \"NO\"", "40 PRINT \"YES\":END",
          "100 RESUME 40"},
         "YES\n"},
        // each error goes to the handler once it has resumed
        {{"10 ON ERROR GOTO 100", "20 FOR I=1 TO 3:PRINT SQR(-I);:NEXT:END",
          "100 PRINT \"E\";I;:RESUME NEXT"},
         "E 1 E 2 E 3 "},
        // an error in the handler stops the program
        {{"10 ON ERROR GOTO 100", "20 X=1/0", "100 PRINT \"H\":Y=SQR(-1)"},
         "H\n?FC ERROR IN 100\n"},
        // ON ERROR GOTO 0 turns it off again
        {{"10 ON ERROR GOTO 100", "20 ON ERROR GOTO 0", "30 X=1/0", "100 PRINT \"H\""},
         "?/0 ERROR IN 30\n"},
        {{"10 RESUME"}, "?RW ERROR IN 10\n"},
        {{"10 ON ERROR GOTO 500", "20 X=1/0"}, "?UL ERROR IN 20\n"},
        // BREAK is not an error for the handler
        {{"10 ON ERROR GOTO 100", "20 STOP", "100 PRINT \"H\""}, "BREAK IN 20\n"},
    };
    for (const ProgramCase &c : cases) EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[1];
    EXPECT_EQ(run_program({"10 ON ERROR GOTO 100", "20 X=1/0", "100 END"}, "LIST 10"),
              "10 ON ERROR GOTO 100\n");
    // RUN forgets the handler: the typed command is not trapped either
    EXPECT_EQ(basic_host_run("PRINT 1/0"), "?/0 ERROR\n");
}

TEST(BasicErrors, OnErrorGotoZeroInTheHandlerStopsWithTheTrappedError) {
    const ProgramCase cases[] = {
        {{"10 ON ERROR GOTO 100", "20 PRINT \"A\";:X=1/0:PRINT \"B\"",
          "100 PRINT \"H\";ERR;:ON ERROR GOTO 0:PRINT \"NO\""},
         "AH 11 \n?/0 ERROR IN 20\n"},
        // outside a handler it only turns trapping off
        {{"10 ON ERROR GOTO 100", "20 ON ERROR GOTO 0:PRINT \"ON\":END", "100 PRINT \"H\""},
         "ON\n"},
        // after RESUME the handler is over: GOTO 0 there is the plain form
        {{"10 ON ERROR GOTO 100", "20 X=1/0", "30 ON ERROR GOTO 0:PRINT \"C\":END",
          "100 RESUME NEXT"},
         "C\n"},
    };
    for (const ProgramCase &c : cases) EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[1];
    EXPECT_EQ(basic_host_run("PRINT ERR;ERL"), " 11  20 \n");
}

// The forms programs written for the machine use: an IF with a comma or
// nothing in place of THEN, COLOR ,n, SOUND with several notes, CLS0.
TEST(BasicSyntax, FormsOfTheMachinesOwnPrograms) {
    // A false condition skips the rest of the line up to an ELSE, so IF 0,PRINT "A":PRINT "B"
    // prints neither. A line number may stand right behind the comma or the closing quote. With
    // A=3, the condition A -3 is 0, and A=3 -1 compares 3 with 2, so both take the ELSE.
    const ProgramCase cases[] = {
        {{"10 A$=\"M\":X=5", "20 IF A$=\"M\",X=X-2:ELSE X=9", "30 PRINT X"}, " 3 \n"},
        {{"10 A$=\"N\":X=5", "20 IF A$=\"M\",X=X-2:ELSE X=9", "30 PRINT X"}, " 9 \n"},
        {{"10 A$=\"N\"", "20 IF A$=\"M\",PRINT 1:ELSE IF A$=\"N\",PRINT 2:ELSE PRINT 3"}, " 2 \n"},
        {{"10 IF 2>1,30", "20 PRINT \"NO\"", "30 PRINT \"YES\""}, "YES\n"},
        {{"10 V$=\"A\"", "20 IF V$<>\" \"40", "30 PRINT \"NO\"", "40 PRINT \"YES\""}, "YES\n"},
        {{"10 V$=\" \"", "20 IF V$<>\" \"40", "30 PRINT \"NO\"", "40 PRINT \"YES\""}, "NO\nYES\n"},
        {{"10 X=1", "20 IF X=1 PRINT \"ONE\";", "30 IF X=2 PRINT \"TWO\";", "40 PRINT"}, "ONE\n"},
        {{"10 IF 0,PRINT \"A\":PRINT \"B\"", "20 PRINT \"C\""}, "C\n"},
        {{"10 IF 0 PRINT \"A\" ELSE PRINT \"B\""}, "B\n"},
        // THEN and GOTO as before
        {{"10 IF 1 GOTO 30", "20 PRINT \"NO\"", "30 IF 0 THEN PRINT \"A\" ELSE PRINT \"B\""},
         "B\n"},
        // what could continue the condition does: A -3 is A-3, not A then -3
        {{"10 A=3", "20 IF A -3 PRINT \"NZ\" ELSE PRINT \"Z\""}, "Z\n"},
        {{"10 A=3", "20 IF A=3 -1 PRINT \"T\" ELSE PRINT \"F\""}, "F\n"},
        {{"10 PRINT \"A\";:CLS0:PRINT \"B\""}, "A<CLS>B\n"},
        {{"10 CLS 1+1:PRINT \"B\""}, "<CLS>B\n"},
    };
    for (const ProgramCase &c : cases) EXPECT_EQ(run_program(c.lines), c.shown) << c.lines.back();

    run_program({"10 SOUND 31,3;27,2; 23 , 4:SOUND 0,1", "20 COLOR ,1:COLOR 2"});
    EXPECT_EQ(basic_host.notes,
              (std::vector<std::pair<uint8_t, uint8_t>>{{31, 3}, {27, 2}, {23, 4}, {0, 1}}));
    // The host keeps only the last call, COLOR 2. A background left out reaches the machine as FF,
    // while a foreground left out, as in the next check, arrives as 0.
    EXPECT_EQ(basic_host.color, (std::pair<uint8_t, uint8_t>{2, 0xFF}));
    EXPECT_EQ(run_program({"10 COLOR ,1"}), "");
    EXPECT_EQ(basic_host.color, (std::pair<uint8_t, uint8_t>{0, 1}));
    // a note that fails stops the statement there
    EXPECT_EQ(run_program({"10 SOUND 1,1;40,1;2,1"}), "?FC ERROR IN 10\n");
    // The first note has already been played when pitch 40 fails, since the limit is 31. The third
    // is never reached.
    EXPECT_EQ(basic_host.notes, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 1}}));
    EXPECT_EQ(run_program({"10 SOUND 1,1;"}), "?SN ERROR IN 10\n");
}

TEST(BasicFunctions, VarptrGivesWhereTheValueIs) {
    basic_host_reset();
    basic_host_run("A=2.5:B$=\"HI\":DIM C(3)");
    const long a = std::strtol(basic_host_run("PRINT VARPTR(A)").c_str(), nullptr, 10);
    // A variable lives in memory behind the start of the program, so its address has to be above
    // 7AE9.
    ASSERT_GT(a, 0x7AE9);
    num_t n;
    // The four bytes at that address are the number in the interpreter's own format. num_format
    // takes its value from facc, so it is put there first, and the text has the leading blank but
    // not the one that PRINT adds behind.
    std::memcpy(&n, vz_mem + a, 4);
    facc = n;
    char text[16];
    num_format(text);
    EXPECT_STREQ(text, " 2.5");
    // For a string the address leads to its length first: 2 for "HI".
    EXPECT_EQ(basic_host_run("PRINT PEEK(VARPTR(B$))"), " 2 \n");
    EXPECT_EQ(basic_host_run("PRINT VARPTR(C(2))-VARPTR(C(1))"), " 4 \n");
    // the exponent byte one up doubles the value
    EXPECT_EQ(basic_host_run("V=VARPTR(A):POKE V+3,PEEK(V+3)+1:PRINT A"), " 5 \n");
    // VARPTR does not create the variable it is asked for, so a name not yet used gives ?FC. A
    // constant has no place in memory and is a syntax error.
    EXPECT_EQ(basic_host_run("PRINT VARPTR(Z)"), "?FC ERROR\n");
    EXPECT_EQ(basic_host_run("PRINT VARPTR(1)"), "?SN ERROR\n");
}

TEST(BasicLines, AutoNumbersTheTypedLines) {
    basic_host_reset();
    EXPECT_EQ(basic_host_run("AUTO 100,5"), "");
    std::string shown;
    // Each round does what the command loop does under AUTO: show the number, then take the line
    // without one. The line of blanks at 110 stores nothing and ends the numbering.
    for (const char *typed : {"PRINT 1", "PRINT 2", "  "}) {
        basic_host.screen.clear();
        auto_prompt();
        shown += basic_host.screen;
        basic_host_run(typed);
    }
    EXPECT_EQ(shown, "100 105 110 ");
    basic_host.screen.clear();
    auto_prompt(); // ended by the empty line
    EXPECT_EQ(basic_host.screen, "");
    EXPECT_EQ(basic_host_run("LIST"), "100 PRINT 1\n105 PRINT 2\n");
    basic_host_run("AUTO");
    basic_host.screen.clear();
    auto_prompt();
    EXPECT_EQ(basic_host.screen, "10 ");
    basic_host_run("");
    // the numbers stop before they pass the largest line number
    basic_host_run("AUTO 65520,9");
    basic_host_run("REM A");
    basic_host_run("REM B");
    basic_host.screen.clear();
    // After 65520 and 65529 the next number would be 65538, which is past the largest line number
    // and would also wrap in 16 bits, so the mode ends by itself and shows nothing.
    auto_prompt();
    EXPECT_EQ(basic_host.screen, "");
    EXPECT_EQ(basic_host_run("LIST 65000-"), "65520 REM A\n65529 REM B\n");
    EXPECT_EQ(basic_host_run("AUTO 10,0"), "?FC ERROR\n");
}

TEST(BasicSyntax, BlanksAreSkippedBetweenNamesKeywordsAndArguments) {
    // The third program adds 1^2 and 3^2 to get 10, and > = with a blank between still means one
    // comparison. In the first, " 14  7 " fills 7 columns, so TAB (10) adds 3 blanks before the T.
    const ProgramCase cases[] = {
        {{"10 DIM A (5)", "20 LET X (2) = 7 : A (3) = X (2) * 2",
          "30 PRINT A (3) ; X (2) ; TAB (10) ; \"T\""},
         " 14  7    T\n"},
        {{"10 B$ (1) = \"Q\" : C $ = \"R\"", "20 PRINT B$ (1) ; C$ ; LEFT$ ( \"XY\" , 1 )"},
         "QRX\n"},
        {{"10 FOR I = 1 TO 3 STEP 2 : S = S + I ^ 2 : NEXT I", "20 IF S > = 10 THEN PRINT S"},
         " 10 \n"},
        {{"10 READ A , B ( 1 )", "20 PRINT A + B (1)", "30 DATA 3 , 4"}, " 7 \n"},
    };
    for (const ProgramCase &c : cases) EXPECT_EQ(run_program(c.lines), c.shown) << c.lines[0];
    // The token BC stands for TAB with its parenthesis, so the blank between them is not kept.
    EXPECT_EQ(crunch("PRINT TAB (3)"), (std::vector<uint8_t>{0xB2, ' ', 0xBC, '3', ')'}));
}

} // namespace

namespace {

// Random lines made of BASIC fragments, typed and run: whatever they say,
// the interpreter must answer with output or an error, keep its program
// chain whole and still run the next command.
TEST(BasicRobustness, RandomLinesNeverBreakTheInterpreter) {
    const char *fragments[] = {
        "PRINT", "GOTO", "GOSUB",   "RETURN", "FOR",   "NEXT",  "TO",      "STEP",   "IF",
        "THEN",  "ELSE", "A",       "B$",     "C(",    "D$(",   ")",       "(",      "=",
        "+",     "-",    "*",       "/",      "^",     "<",     ">",       ",",      ";",
        ":",     "\"",   "1",       "0",      "32767", "65535", "10",      "20",     "DIM",
        "READ",  "DATA", "RESTORE", "LEFT$(", "MID$(", "CHR$(", "STR$(",   "VAL(",   "LEN(",
        "AND",   "OR",   "NOT",     "END",    "STOP",  "CONT",  "REM",     "ON",     "INPUT",
        "LIST",  "NEW",  "CLEAR",   "PEEK(",  "RND(",  "SQR(",  "ABS(",    "INKEY$", " ",
        "X",     "Y",    "?",       "TAB(",   ".5",    "1.5E",  "E-3",     "1E38",   "SIN(",
        "LOG(",  "EXP(", "ATN(",    "TAN(",   "INT(",  "FIX(",  "9.99999", "-1E-38"};
    const int n = sizeof fragments / sizeof fragments[0];
    // The seed is fixed, so a failure comes back with the same lines each time.
    uint32_t seed = 12345;
    auto next = [&]() {
        // The multiplication wraps at 32 bits by design. The result is taken from bits 16 to 30,
        // because the low bits of such a generator repeat after a short time.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    basic_host_reset();
    for (int i = 0; i < 20000; i++) {
        std::string line;
        // About one line in three gets a number from 10 to 200 and goes into the program; most
        // others run at once. Nothing is reset in between, so damage done by one line can show in
        // a later one.
        if (next() % 3 == 0) line = std::to_string(10 * (1 + next() % 20)) + " ";
        int parts = 1 + next() % 10;
        for (int k = 0; k < parts && line.size() < 60; k++) line += fragments[next() % n];
        // The last fragment may be added at up to 59 characters and run past 64, so the line is
        // cut, perhaps in the middle of a word.
        if (line.size() > 64) line.resize(64);
        // Random programs can loop for ever, as 10 GOTO 10 does. The BREAK after 2000 checks ends
        // them, and it is set again for each command because it counts down and fires once.
        basic_host.break_after = 2000;
        basic_host.input = {"1", "2"};
        basic_host_run(line);
        if (i % 50 == 0) {
            basic_host.break_after = 2000;
            basic_host_run("RUN");
        }
        // the chain stays whole
        uint16_t p = word(0x78A4);
        int lines = 0;
        while (word(p) && lines < 1000) {
            // Links must rise, so the walk cannot go round in a circle. The limit of 1000 lines
            // also catches a chain that strays through memory without an end.
            ASSERT_GT(word(p), p) << "after: " << line;
            p = word(p);
            lines++;
        }
        ASSERT_LT(lines, 1000);
        ASSERT_EQ(word(0x78F9), p + 2) << "after: " << line;
    }
    // A BREAK still counting from the loop could stop the last command, so it is turned off before
    // the check.
    basic_host.break_after = -1;
    EXPECT_EQ(basic_host_run("PRINT 1"), " 1 \n");
}

// The same with the later words: functions, error handlers, AUTO,
// VARPTR, big arrays, TAB and line feeds in random programs.
TEST(BasicRobustness, RandomProgramsWithTheLaterWords) {
    const char *fragments[] = {"DEF FNA(X)=",
                               "DEF FNB$(S$)=",
                               "FNA(",
                               "FNB$(",
                               "FN C(",
                               "X",
                               "S$",
                               "A(",
                               "B$(",
                               "ON ERROR GOTO ",
                               "RESUME",
                               "RESUME NEXT",
                               "RESUME 10",
                               "ERR",
                               "ERL",
                               "VARPTR(",
                               "DIM A(",
                               "2000",
                               "16000",
                               ",",
                               ")",
                               "(",
                               "=",
                               "+",
                               "*",
                               "/0",
                               ":",
                               ";",
                               "\"",
                               "1",
                               "10",
                               "20",
                               "30",
                               "PRINT ",
                               "TAB(",
                               "CHR$(10)",
                               "POS(0)",
                               "RND(-1)",
                               "RND(",
                               "GOTO ",
                               "GOSUB ",
                               "RETURN",
                               "IF ",
                               " THEN ",
                               "FOR I=1 TO 3",
                               "NEXT",
                               " ",
                               "LET ",
                               "END"};
    const int n = sizeof fragments / sizeof fragments[0];
    uint32_t seed = 4242;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 3000; round++) {
        // The two tops take turns, so the same kind of DIM meets little memory and much: DIM
        // A(2000) needs about 8000 bytes, more than the lower top offers.
        basic_host_reset(round % 2 ? 0xFFFF : 0x8FFF);
        for (int l = 1; l <= 4; l++) {
            std::string line = std::to_string(l * 10) + " ";
            int parts = 1 + next() % 8;
            for (int k = 0; k < parts && line.size() < 60; k++) line += fragments[next() % n];
            basic_host_run(line);
        }
        basic_host.break_after = 3000;
        basic_host.input = {"1", "2"};
        basic_host_run("RUN");
        // In every seventh round AUTO is left on while a random fragment is typed as its line. The
        // empty line ends the mode, so that the checks below run as commands.
        if (round % 7 == 0) {
            basic_host_run("AUTO");
            basic_host_run(fragments[next() % n]);
            basic_host_run("");
        }
        basic_host.break_after = -1;
        uint16_t p = word(0x78A4);
        int lines = 0;
        while (word(p) && lines < 100) {
            ASSERT_GT(word(p), p) << "round " << round;
            p = word(p);
            lines++;
        }
        ASSERT_EQ(word(0x78F9), p + 2) << "round " << round;
        // The sum needs a working parser, number code and output, and it must not be caught by an
        // error handler that the random program left behind.
        ASSERT_EQ(basic_host_run("PRINT 6*7"), " 42 \n") << "round " << round;
    }
}

} // namespace

namespace {

// A float in the 4-byte format: the same 24-bit mantissa, exponent + 2.
num_t from_float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Zero is a word of all zeros in this format, so both zeros of the float give 0 and lose their
    // sign.
    if (!(bits & 0x7FFFFFFF)) return 0;
    // The exponent goes to the top byte and the sign to bit 23, where the format has it. 1.0 is
    // 3F800000 as a float; its exponent 127 becomes 129, hex 81, and the result is 81000000. Only
    // normal floats with a stored exponent up to 253 can be converted, since a larger one would
    // not fit the byte.
    uint32_t e = ((bits >> 23) & 0xFF) + 2;
    return e << 24 | (bits >> 31) << 23 | (bits & 0x7FFFFF);
}

// The reference arithmetic rounds as IEEE single precision does.
TEST(BasicNumbers, ArithmeticIsSinglePrecisionRoundedToNearestEven) {
    uint32_t seed = 99;
    auto next_float = [&]() {
        seed = seed * 1103515245u + 12345u;
        uint32_t m = seed >> 9;
        seed = seed * 1103515245u + 12345u;
        // Stored exponents from 100 to 159 keep the results in range: products stay between about
        // 73 and 192, and quotients and sums are well inside too, so neither overflow nor
        // underflow disturbs the comparison with the host.
        uint32_t e = 100 + (seed >> 16) % 60;
        // The mask keeps 12 fraction bits, 13 with the hidden one. A product of two such numbers
        // has up to 26 bits, two more than fit, so results exactly halfway between two numbers
        // come up often enough to test rounding to even.
        if ((seed >> 8) % 4 == 0) m &= 0x7FF800; // short mantissas: ties
        uint32_t bits = ((seed >> 24) & 1) << 31 | e << 23 | m;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    for (int i = 0; i < 20000; i++) {
        float a = next_float(), b = next_float();
        num_t na = from_float(a), nb = from_float(b);
        // facc holds the right operand and the pointer leads to the left one, so fp_sub gives a -
        // b. The result replaces facc, which is why it is loaded again before each operation.
        facc = nb;
        fp_add(&na);
        ASSERT_EQ(facc, from_float(a + b)) << a << " + " << b;
        facc = nb;
        fp_sub(&na);
        ASSERT_EQ(facc, from_float(a - b)) << a << " - " << b;
        facc = nb;
        fp_mul(&na);
        ASSERT_EQ(facc, from_float(a * b)) << a << " * " << b;
        facc = nb;
        fp_div(&na);
        ASSERT_EQ(facc, from_float(a / b)) << a << " / " << b;
        facc = nb;
        // The comparison gives -1, 0 or 1. When a is not below b, the value of a > b supplies the
        // 0 or the 1.
        EXPECT_EQ(fp_cmp(&na), a < b ? -1 : a > b);
    }
}

// Up to seven digits with a power of ten within 10 are read with one
// rounding: the nearest number, as the host's strtof reads them.
TEST(BasicNumbers, ShortDecimalsAreReadToTheNearestNumber) {
    uint32_t seed = 4;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 1103515245u + 12345u;
        uint32_t digits = (seed >> 4) % 10000000;
        seed = seed * 1103515245u + 12345u;
        // The point moves up to 7 places to the left and the exponent runs from -3 to 3, so the
        // digits are scaled by a power of ten between -10 and 3.
        int point = static_cast<int>((seed >> 16) % 8), e = static_cast<int>((seed >> 8) % 7) - 3;
        std::string text = std::to_string(digits);
        // Built by appending: GCC 12 misreads inserts into short strings as overlaps.
        if (point < static_cast<int>(text.size())) {
            // The point goes in that many places from the right: 1234567 with 3 becomes 1234.567,
            // and with 0 it gets a point at the end. A number with too few digits is left without
            // one, so a digit always comes first.
            std::string pointed = text.substr(0, text.size() - point);
            pointed += '.';
            pointed += text.substr(text.size() - point);
            text = pointed;
        }
        text += 'E';
        text += std::to_string(e);
        uint8_t buf[32];
        std::memcpy(buf, text.c_str(), text.size() + 1);
        // num_parse returns how many characters it used and leaves the value in facc. Using the
        // whole text shows that point and exponent were read and did not end the number early.
        ASSERT_EQ(num_parse(buf), text.size()) << text;
        ASSERT_EQ(facc, from_float(std::strtof(text.c_str(), nullptr))) << text;
    }
}

TEST(BasicNumbers, TextRoundTripsAndFormats) {
    // Six digits are shown, so 1234567 becomes 1.23457E+06 and 999999.7 rounds up to 1E+06. Small
    // numbers change to the exponent form between .01 and .001. A value too small for the format,
    // 1E-39, is 0 without an error, unlike one too large. VAL stops at what it cannot use: "1E"
    // gives 1 and "E5" gives 0. INT goes down and FIX towards zero, so -.5 gives -1 and 0.
    const ExprCase cases[] = {
        {"1/3;2/3;-1E10;1.5E-5", " .333333  .666667 -1E+10  1.5E-05 \n"},
        {"123456;1234567;.01;.001", " 123456  1.23457E+06  .01  1E-03 \n"},
        {"999999.7;9.999999;1E-39;1.70141E38", " 1E+06  10  0  1.70141E+38 \n"},
        {"VAL(\" -1.25E2X\");VAL(\"E5\");VAL(\"1E\")", "-125  0  1 \n"},
        {"INT(-.5);FIX(-.5);INT(1E9+.5)", "-1  0  1E+09 \n"},
        {"65535 AND 255;-1 AND 7", " 255  7 \n"},
        {"2^0.5;10^2;2^-2;LOG(EXP(1))", " 1.41421  100  .25  1 \n"},
    };
    expect_each_shown(cases, "PRINT ");
}

TEST(BasicNumbers, FractionalLoopsAndVariablesKeepTheirValues) {
    // .5 is exact in binary, so the sum arrives at exactly 1 and the last round still runs.
    EXPECT_EQ(run_program({"10 FOR X=-1 TO 1 STEP .5:PRINT X;:NEXT"}), "-1 -.5  0  .5  1 ");
    // A third is rounded when it is stored in A, but three times that value rounds back to 1
    // exactly.
    EXPECT_EQ(run_program({"10 A=1/3:B(2)=A*3:PRINT A;B(2)"}), " .333333  1 \n");
    EXPECT_EQ(run_program({"10 READ A,B:PRINT A*B", "20 DATA 1.5E2,-.5"}), "-75 \n");
    basic_host_reset();
    basic_host_run("10 INPUT A:PRINT A/4");
    basic_host.input = {"2.5E1"};
    // The typed 2.5E1 is read as 25, and a quarter of it is 6.25, so INPUT takes the exponent form
    // as DATA does.
    EXPECT_EQ(basic_host_run("RUN"), "? 2.5E1\n 6.25 \n");
}

} // namespace
