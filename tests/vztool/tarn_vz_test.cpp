#include "tests/media/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string &s) {
    return Bytes(s.begin(), s.end());
}
std::string string_of(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs tarn-vz in the scratch folder with the arguments as the shell reads them.
ToolRun tarn_vz(const std::string &arguments) {
    std::string command = std::string("'") + TARN_VZ + "' " + arguments + " >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = string_of(file_read("out.txt"));
    run.err = string_of(file_read("err.txt"));
    return run;
}

Bytes snapshot(uint8_t type, uint16_t start, const char *name, const Bytes &body) {
    Bytes b(24, 0);
    b[0] = 'V';
    b[1] = 'Z';
    b[2] = 'F';
    b[3] = '0';
    for (int i = 0; name[i] != 0 && i < 17; i++) b[4 + i] = static_cast<uint8_t>(name[i]);
    b[21] = type;
    b[22] = start & 0xFF;
    b[23] = start >> 8;
    for (uint8_t x : body) b.push_back(x);
    return b;
}

class TarnVz : public ScratchDir {};

TEST_F(TarnVz, TokenizeThenListGivesTheListingBack) {
    const std::string listing = "5 REM A \"TEST\" ? PRINT\n"
                                "10 CLS:PRINT \"HELLO, WORLD\";\n"
                                "20 FOR I=1TO10:PRINTI;:NEXT\n"
                                "30 DATA 1,2,\"A:B\",X:PRINT\n"
                                "40 A$=\"{80}{8F}\":' COMMENT\n"
                                "50 IF A>=1 THEN GOTO 10 ELSE 20\n"
                                "60 DEFINT A:DEF FNA(X)=X*2:X=INP(1)\n";
    // Typed in any case, in any order, with any line endings.
    std::string typed = "60 defint a:def fna(x)=x*2:x=inp(1)\r\n"
                        "5 rem a \"test\" ? print\r\n"
                        "10 cls:? \"hello, world\";\r"
                        "20 for i=1to10:?i;:next\n"
                        "30 data 1,2,\"a:b\",x:print\n"
                        "40 a$=\"{80}{8f}\":' comment\n"
                        "50 if a>=1 then goto 10 else 20\n";
    file_write("my prog-1.bas", bytes_of(typed));
    ToolRun made = tarn_vz("tokenize 'my prog-1.bas' out.vz");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    Bytes vz = file_read("out.vz");
    ASSERT_GE(vz.size(), 24u);
    EXPECT_EQ(string_of(Bytes(vz.begin(), vz.begin() + 4)), "VZF0");
    EXPECT_EQ(string_of(Bytes(vz.begin() + 4, vz.begin() + 21)),
              std::string("MY PROG-1") + std::string(8, '\0'));
    EXPECT_EQ(vz[21], 0xF0);
    EXPECT_EQ(vz[22], 0xE9);
    EXPECT_EQ(vz[23], 0x7A);

    ToolRun listed = tarn_vz("list out.vz");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, listing);
    EXPECT_EQ(listed.err, "");

    // And the listing makes the same bytes again.
    file_write("again.bas", bytes_of(listed.out));
    ASSERT_EQ(tarn_vz("tokenize again.bas again.vz").status, 0);
    Bytes again = file_read("again.vz");
    EXPECT_EQ(Bytes(again.begin() + 24, again.end()), Bytes(vz.begin() + 24, vz.end()));
}

TEST_F(TarnVz, LongNamesAreCutAndLongLinesNeedTheOption) {
    std::string line = "10 " + std::string(70, 'A') + "\n";
    file_write("averyveryverylongprogramname.txt", bytes_of(line));
    ToolRun refused = tarn_vz("tokenize averyveryverylongprogramname.txt long.vz");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tarn-vz: averyveryverylongprogramname.txt: line 1: 73 characters, "
                           "more than the 64 a typed line can hold\n");
    EXPECT_FALSE(file_exists("long.vz"));

    ToolRun made = tarn_vz("tokenize --long-lines averyveryverylongprogramname.txt long.vz");
    ASSERT_EQ(made.status, 0) << made.err;
    Bytes vz = file_read("long.vz");
    EXPECT_EQ(string_of(Bytes(vz.begin() + 4, vz.begin() + 21)),
              std::string("AVERYVERYVERYLON") + '\0');

    ToolRun listed = tarn_vz("list long.vz");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, line);
    EXPECT_EQ(listed.err, "tarn-vz: long.vz: 1 line (the first is line 10) longer than the 64 "
                          "characters a typed line holds; tokenize them with --long-lines\n");
}

TEST_F(TarnVz, InfoDescribesEveryType) {
    file_write("basic.vz", snapshot(0xF0, 0x7AE9, "HELLO", {0xEF, 0x7A, 10, 0, 0x80, 0, 0, 0}));
    file_write("code.vz", snapshot(0xF1, 0x8000, "GAME", Bytes(300, 0xC9)));
    file_write("top.vz", snapshot(0x20, 0xFFF0, "T\x01", Bytes(20, 0)));
    ToolRun basic = tarn_vz("info basic.vz");
    EXPECT_EQ(basic.status, 0);
    EXPECT_EQ(basic.out, "magic:  VZF0\nname:   HELLO\ntype:   0xF0 (BASIC program)\n"
                         "start:  0x7AE9\nlength: 8 bytes\nend:    0x7AF1\n");
    ToolRun code = tarn_vz("info code.vz");
    EXPECT_EQ(code.out, "magic:  VZF0\nname:   GAME\ntype:   0xF1 (machine code)\n"
                        "start:  0x8000\nlength: 300 bytes\nend:    0x812C\n");
    ToolRun top = tarn_vz("info top.vz");
    EXPECT_EQ(top.out, "magic:  VZF0\nname:   T{01}\ntype:   0x20 (unknown type)\n"
                       "start:  0xFFF0\nlength: 20 bytes\n"
                       "end:    0xFFFF (4 bytes past it are not loaded)\n");
}

TEST_F(TarnVz, MistakesGiveAMessageAndAFailingStatus) {
    file_write("code.vz", snapshot(0xF1, 0x8000, "GAME", {0xC9}));
    file_write("short.vz", Bytes(10, 0));
    // Line 10 links to itself.
    file_write("loop.vz", snapshot(0xF0, 0x7AE9, "LOOP", {0xE9, 0x7A, 10, 0, 'A', 0, 0, 0}));
    file_write("bad.bas", bytes_of("10 PRINT\nGOTO 10\n"));
    struct Case {
        const char *arguments;
        int status;
        const char *err; // the start of standard error
    };
    const Case cases[] = {
        {"", 1, "tarn-vz: no command given\nusage: tarn-vz list FILE.VZ\n"},
        {"frob x", 1, "tarn-vz: unknown command frob\nusage:"},
        {"list", 1, "tarn-vz: list takes one file\nusage:"},
        {"info a b", 1, "tarn-vz: info takes one file\nusage:"},
        {"tokenize bad.bas", 1, "tarn-vz: tokenize takes a listing and the snapshot to write\n"},
        {"list --fast code.vz", 1, "tarn-vz: unknown option --fast\nusage:"},
        {"list --long-lines code.vz", 1, "tarn-vz: unknown option --long-lines\n"},
        {"list missing.vz", 1, "tarn-vz: missing.vz: cannot be opened\n"},
        {"list .", 1, "tarn-vz: .: cannot be opened\n"},
        {"info short.vz", 1,
         "tarn-vz: short.vz: 10 bytes, shorter than a snapshot's 24-byte "
         "header\n"},
        {"list code.vz", 1, "tarn-vz: code.vz: not a BASIC program (type 0xF1, machine code)\n"},
        {"list loop.vz", 2,
         "tarn-vz: loop.vz: line 10's next-line address 0x7AE9 leads outside "
         "the program; the listing does not give back the same bytes\n"},
        {"tokenize bad.bas out.vz", 1, "tarn-vz: bad.bas: line 2: no line number\n"},
        {"tokenize missing.bas out.vz", 1, "tarn-vz: missing.bas: cannot be opened\n"},
        {"tokenize bad.bas ./nowhere/out.vz", 1, "tarn-vz: bad.bas: line 2: no line number\n"},
    };
    for (const Case &c : cases) {
        ToolRun run = tarn_vz(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << " -> " << run.err;
    }
    EXPECT_FALSE(file_exists("out.vz"));
    file_write("good.bas", bytes_of("10 END\n"));
    ToolRun unwritable = tarn_vz("tokenize good.bas ./nowhere/out.vz");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "tarn-vz: ./nowhere/out.vz: cannot be written\n");
}

TEST_F(TarnVz, HelpGoesToStandardOutput) {
    for (const char *arguments : {"--help", "-h", "list --help"}) {
        ToolRun run = tarn_vz(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.out.rfind("usage: tarn-vz list FILE.VZ\n", 0), 0u) << arguments;
        EXPECT_NE(run.out.find("--long-lines"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

// A failed write never removes what the output path named (here a link to
// a full device), and a good one replaces a file whole.
TEST_F(TarnVz, FailedWriteLeavesTheOutputPathAlone) {
    file_write("p.bas", bytes_of("10 PRINT 1\n"));
    ASSERT_EQ(symlink("/dev/full", "full.vz"), 0);
    ToolRun run = tarn_vz("tokenize p.bas full.vz");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarn-vz: full.vz: cannot be written\n");
    struct stat info;
    ASSERT_EQ(lstat("full.vz", &info), 0) << "the link was removed";
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    file_write("old.vz", bytes_of("old"));
    ASSERT_EQ(tarn_vz("tokenize p.bas old.vz").status, 0);
    const Bytes written = file_read("old.vz");
    ASSERT_GT(written.size(), 24u);
    EXPECT_EQ(string_of(Bytes(written.begin(), written.begin() + 4)), "VZF0");
    // Nothing else is left beside it.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        files++;
    }
    EXPECT_EQ(files, 5); // p.bas, full.vz, old.vz, out.txt, err.txt
}

} // namespace
