// Symbol files: the real output of pasmo and z80asm for a tiny program, a
// plain list, and files that are no symbol files at all.
#include "monitor/symbols.h"
#include "tests/media/scratch_dir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

using Bytes = std::vector<uint8_t>;

void write_text(const std::string &path, const std::string &text) {
    file_write(path, Bytes(text.begin(), text.end()));
}

// The command runs through the shell in the current directory, and both of its output streams go
// to tool.txt, so each run overwrites the messages of the one before. std::system returns a wait
// status, not an exit code: exit code 1 comes back as 256 on Linux, and WEXITSTATUS turns it into
// 1 again. When the shell did not exit normally the result is -1, which a comparison with 0 also
// rejects.
int run(const std::string &command) {
    int raw = std::system((command + " >tool.txt 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// An unknown name fails the test here, with the name in the message. The value starts at 0, so the
// comparison in the caller still has a defined number to work with.
uint16_t value_of(const SymbolTable &table, const char *name) {
    uint16_t value = 0;
    EXPECT_TRUE(symbols_value_of(table, name, value)) << name;
    return value;
}

// The null pointer for an address without a name becomes the text "(none)", because a std::string
// must not be built from null and the tests can then compare a missing name like any other.
std::string name_at(const SymbolTable &table, uint16_t addr) {
    const char *name = symbols_name_at(table, addr);
    return name != nullptr ? name : "(none)";
}

class Symbols : public ScratchDir {};

// Labels at 7B00, 7B02, 7B05 and a constant of 1234 (04D2).
const char PROGRAM[] = "\tORG $7B00\n"
                       "start:\tLD A,1\n"
                       "loop:\tDJNZ loop\n"
                       "\tJP start\n"
                       "done:\tRET\n"
                       "count:\tEQU 1234\n";

TEST_F(Symbols, PasmoSymbolTableAndPublicList) {
    // PUBLIC produces no bytes and the JR and NOP follow the RET, so the labels of PROGRAM keep
    // the addresses they have without these lines.
    std::string source =
        std::string("\tPUBLIC start, done\n") + PROGRAM + "\tJR .skip\n.skip:\tNOP\n";
    write_text("p.asm", source);
    ASSERT_EQ(run(std::string("'") + TARN_PASMO + "' p.asm p.bin p.sym"), 0);
    // With --public the list holds the names of the PUBLIC line alone, which is why two symbols
    // are expected below and loop is unknown there.
    ASSERT_EQ(run(std::string("'") + TARN_PASMO + "' --public p.asm p.bin p.pub"), 0);

    SymbolTable table;
    SymbolLoadResult result = symbols_load(table, "p.sym");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.format, SymbolFormat::pasmo);
    EXPECT_EQ(result.bad_lines, 0u) << result.message;
    EXPECT_EQ(value_of(table, "start"), 0x7B00);
    EXPECT_EQ(value_of(table, "loop"), 0x7B02);
    // LD A,1 and DJNZ take two bytes each and JP takes three, so done lies at 7B00 + 2 + 2 + 3 =
    // 7B07.
    EXPECT_EQ(value_of(table, "done"), 0x7B07);
    EXPECT_EQ(value_of(table, "count"), 1234);
    EXPECT_EQ(name_at(table, 0x7B02), "loop");
    // 7B01 is the second byte of LD A,1. The lookup wants the exact address and does not fall back
    // to the nearest label before it.
    EXPECT_EQ(name_at(table, 0x7B01), "(none)");

    SymbolTable publics;
    result = symbols_load(publics, "p.pub");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.format, SymbolFormat::pasmo);
    EXPECT_EQ(publics.symbols.size(), 2u);
    EXPECT_EQ(value_of(publics, "done"), 0x7B07);
    uint16_t value;
    EXPECT_FALSE(symbols_value_of(publics, "loop", value));
}

TEST_F(Symbols, Z80asmLabelFile) {
    write_text("z.asm", PROGRAM);
    ASSERT_EQ(run(std::string("'") + TARN_Z80ASM + "' -o z.bin -Lz.lbl z.asm"), 0);
    SymbolTable table;
    SymbolLoadResult result = symbols_load(table, "z.lbl");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.format, SymbolFormat::z80asm);
    EXPECT_EQ(result.bad_lines, 0u) << result.message;
    // The three labels and the EQU constant count alike: start, loop, done and count.
    EXPECT_EQ(result.added, 4u);
    EXPECT_EQ(value_of(table, "start"), 0x7B00);
    EXPECT_EQ(value_of(table, "done"), 0x7B07);
    EXPECT_EQ(value_of(table, "count"), 1234);
    EXPECT_EQ(name_at(table, 0x7B00), "start");
}

TEST_F(Symbols, PlainListInTheUsualNumberForms) {
    // Each line shows another accepted form: bare hex, $, 0x, and a trailing H with a leading
    // zero. The separators are blanks or a tab, and one line ends in CR LF. Comment lines with ;
    // or # and the empty line must not count as bad, hence the zero below.
    write_text("plain.txt", "; labels of the game\n"
                            "7B00 start\n"
                            "$7b10\tmain_loop\r\n"
                            "0x7000 SCREEN\n"
                            "0C000H high\n"
                            "\n"
                            "# an alias at the same address comes second\n"
                            "7B00 begin\n");
    SymbolTable table;
    SymbolLoadResult result = symbols_load(table, "plain.txt");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.format, SymbolFormat::plain);
    EXPECT_EQ(result.bad_lines, 0u) << result.message;
    EXPECT_EQ(value_of(table, "main_loop"), 0x7B10);
    EXPECT_EQ(value_of(table, "high"), 0xC000);
    EXPECT_EQ(value_of(table, "begin"), 0x7B00);
    EXPECT_EQ(value_of(table, "screen"), 0x7000); // found whatever the case
    // start and begin share 7B00. Both names give the address, but the address gives the name that
    // was read first.
    EXPECT_EQ(name_at(table, 0x7B00), "start");
}

TEST_F(Symbols, LoadingAgainMovesANameAndAdds) {
    SymbolTable table;
    ASSERT_TRUE(symbols_parse(table, "7B00 start\n7B10 loop\n7B10 again\n").ok);
    SymbolLoadResult result = symbols_parse(table, "7C00 start\n7D00 other\n");
    ASSERT_TRUE(result.ok);
    // start was known already and only moves from 7B00 to 7C00, so other is the one name that
    // counts as added.
    EXPECT_EQ(result.added, 1u);
    EXPECT_EQ(value_of(table, "start"), 0x7C00);
    EXPECT_EQ(name_at(table, 0x7C00), "start");
    EXPECT_EQ(name_at(table, 0x7B00), "(none)");
    EXPECT_EQ(name_at(table, 0x7B10), "loop");
    // A moved name leaves its address to an alias.
    ASSERT_TRUE(symbols_parse(table, "7E00 loop\n").ok);
    EXPECT_EQ(name_at(table, 0x7B10), "again");
    EXPECT_EQ(name_at(table, 0x7E00), "loop");
    symbols_clear(table);
    uint16_t value;
    EXPECT_FALSE(symbols_value_of(table, "loop", value));
    EXPECT_EQ(name_at(table, 0x7B10), "(none)");
}

TEST_F(Symbols, BadInputGetsAMessageAndNoSymbols) {
    struct BadCase {
        const char *what;
        std::string text;
    };
    // The garbage is given with its length, 16, because its first byte is zero and a std::string
    // made from the bare literal would end there and be empty. The long name is one character over
    // SYMBOL_NAME_MAX, the shortest that has to be refused.
    const BadCase cases[] = {
        {"binary garbage", std::string("\x00\x01\xFF\xFE garbage\x7F\n\x80\x81", 16)},
        {"prose", "This is not a symbol file.\nNor is this.\n"},
        {"bad hex", "7G00 start\n"},
        {"number too long", "123456789 start\n"},
        {"name of digits", "7B00 1abc\n"},
        {"over-long name", "7B00 " + std::string(SYMBOL_NAME_MAX + 1, 'a') + "\n"},
        {"a 10 MB line cut to the file limit", std::string(SYMBOL_FILE_MAX, 'x')},
        {"empty", ""},
    };
    for (const BadCase &c : cases) {
        // Each case gets its own table, so an empty table afterwards proves that this very text
        // left nothing behind.
        SymbolTable table;
        SymbolLoadResult result = symbols_parse(table, c.text);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.message.empty()) << c.what;
        EXPECT_TRUE(table.symbols.empty()) << c.what;
    }
    SymbolTable table;
    SymbolLoadResult result = symbols_load(table, "missing.sym");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "cannot be opened");
    // The file starts with the valid line "7B00 x", so a refusal can come only from its size and
    // not from its contents.
    file_make_sparse("huge.sym", {'7', 'B', '0', '0', ' ', 'x', '\n'}, 10 * 1024 * 1024);
    result = symbols_load(table, "huge.sym");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("too large"), std::string::npos) << result.message;
}

TEST_F(Symbols, GoodLinesAmongBadOnesLoadAndTheBadOnesAreCounted) {
    SymbolTable table;
    SymbolLoadResult result =
        symbols_parse(table, "start EQU 07B00H\nnonsense here now\nloop: equ $7b02\n"
                             "7B04 end\n= = =\n");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.format, SymbolFormat::pasmo);
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(result.bad_lines, 2u);
    EXPECT_EQ(result.first_bad_line, 2);
    EXPECT_NE(result.message.find("line 2"), std::string::npos) << result.message;
    // Values beyond 16 bits are constants: left out without complaint.
    result = symbols_parse(table, "minus_one EQU 0FFFFFFFFH\n");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.bad_lines, 0u);
    uint16_t value;
    EXPECT_FALSE(symbols_value_of(table, "minus_one", value));
}

} // namespace
