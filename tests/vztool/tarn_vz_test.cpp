/*
 * Runs the tarn-vz command-line program as a child process and checks what a user would see: exit
 * status, standard output, standard error and the files left in the folder. A test writes its
 * inputs by relative name, calls tarn_vz(), then reads back the files the tool made. Snapshot
 * inputs are built byte by byte in snapshot(), so they do not depend on the tool under test. Disk
 * tests also call the vzdos functions directly, either to build damaged images or to check the
 * tool's images by a second route. All runs in a test share out.txt and err.txt, which the next
 * run overwrites and which the folder counts include.
 */
#include "media/disk.h"
#include "media/vzdos_fs.h"
#include "tests/media/scratch_dir.h"

#include <cstdlib>
#include <cstring>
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

// What one run of the tool left behind. The texts are copies, so an earlier ToolRun stays valid
// after a later run overwrites out.txt and err.txt.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs tarn-vz in the scratch folder with the arguments as the shell reads them.
ToolRun tarn_vz(const std::string &arguments) {
    // Only the tool's path is quoted here. The arguments go to the shell as they are, so a test
    // must quote a name with a space or an address such as '$7B08', where the shell would expand
    // $7. The shell creates both output files before the tool starts, so they exist even when
    // nothing is printed.
    std::string command = std::string("'") + TARN_VZ + "' " + arguments + " >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    ToolRun run;
    // std::system gives a wait status, not an exit code: exit code 1 usually arrives as 256. When
    // the shell did not exit normally the result is -1, which matches none of the 0, 1 and 2 the
    // tests expect.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = string_of(file_read("out.txt"));
    run.err = string_of(file_read("err.txt"));
    return run;
}

// Builds a snapshot file: a 24-byte header with the magic in bytes 0-3, the name in 4-20, the type
// in 21 and the start address in 22-23, then the body. The length is stored nowhere; it follows
// from the file size.
Bytes snapshot(uint8_t type, uint16_t start, const char *name, const Bytes &body) {
    Bytes b(24, 0);
    b[0] = 'V';
    b[1] = 'Z';
    b[2] = 'F';
    b[3] = '0';
    // The limit of 17 keeps a long name from running into the type byte at 21. A shorter name
    // leaves zeros behind it from the vector's initial fill.
    for (int i = 0; name[i] != 0 && i < 17; i++) b[4 + i] = static_cast<uint8_t>(name[i]);
    b[21] = type;
    // The low byte comes first: 0x7AE9 is stored as E9 7A.
    b[22] = start & 0xFF;
    b[23] = start >> 8;
    for (uint8_t x : body) b.push_back(x);
    return b;
}

class TarnVz : public ScratchDir {};

TEST_F(TarnVz, TokenizeThenListGivesTheListingBack) {
    // The form the listing must come back in: lines sorted by number, letters in upper case even
    // inside strings, and ? turned into PRINT where it is a statement. After REM the ? stays as
    // typed.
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
    // The space and the hyphen in the file name are there for the header check below, which
    // derives the program name from it.
    file_write("my prog-1.bas", bytes_of(typed));
    ToolRun made = tarn_vz("tokenize 'my prog-1.bas' out.vz");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    Bytes vz = file_read("out.vz");
    ASSERT_GE(vz.size(), 24u);
    EXPECT_EQ(string_of(Bytes(vz.begin(), vz.begin() + 4)), "VZF0");
    // The program name is the file name without its extension, in upper case: 9 characters here,
    // padded with 8 zeros to fill the 17-byte field.
    EXPECT_EQ(string_of(Bytes(vz.begin() + 4, vz.begin() + 21)),
              std::string("MY PROG-1") + std::string(8, '\0'));
    EXPECT_EQ(vz[21], 0xF0);
    // With the next byte this is the start address 0x7AE9, low byte first.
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
    // The headers differ because the names come from my prog-1.bas and again.bas, so only the
    // bytes after the 24-byte header are compared.
    EXPECT_EQ(Bytes(again.begin() + 24, again.end()), Bytes(vz.begin() + 24, vz.end()));
}

TEST_F(TarnVz, LongNamesAreCutAndLongLinesNeedTheOption) {
    // Three characters of "10 " and 70 letters make 73, over the limit of 64.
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
    // The name is cut to 16 letters although the field has 17 bytes, so the last byte stays zero
    // and ends the name.
    EXPECT_EQ(string_of(Bytes(vz.begin() + 4, vz.begin() + 21)),
              std::string("AVERYVERYVERYLON") + '\0');

    ToolRun listed = tarn_vz("list long.vz");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, line);
    // A long line is only a warning for list: the status is 0 and the full line is on standard
    // output. The warning goes to standard error so that a saved listing stays free of it.
    EXPECT_EQ(listed.err, "tarn-vz: long.vz: 1 line (the first is line 10) longer than the 64 "
                          "characters a typed line holds; tokenize them with --long-lines\n");
}

TEST_F(TarnVz, InfoDescribesEveryType) {
    // The body is one BASIC line: the address of the next line (0x7AEF, 6 bytes after 0x7AE9), the
    // line number 10, one token and a zero to end the line. The last two zeros take the place of a
    // next-line address and end the program.
    file_write("basic.vz", snapshot(0xF0, 0x7AE9, "HELLO", {0xEF, 0x7A, 10, 0, 0x80, 0, 0, 0}));
    file_write("code.vz", snapshot(0xF1, 0x8000, "GAME", Bytes(300, 0xC9)));
    file_write("top.vz", snapshot(0x20, 0xFFF0, "T\x01", Bytes(20, 0)));
    ToolRun basic = tarn_vz("info basic.vz");
    EXPECT_EQ(basic.status, 0);
    // The end is the start plus the length, so it is the address after the last byte: 0x7AE9 + 8 =
    // 0x7AF1. Likewise 0x8000 + 300 gives 0x812C below.
    EXPECT_EQ(basic.out, "magic:  VZF0\nname:   HELLO\ntype:   0xF0 (BASIC program)\n"
                         "start:  0x7AE9\nlength: 8 bytes\nend:    0x7AF1\n");
    ToolRun code = tarn_vz("info code.vz");
    EXPECT_EQ(code.out, "magic:  VZF0\nname:   GAME\ntype:   0xF1 (machine code)\n"
                        "start:  0x8000\nlength: 300 bytes\nend:    0x812C\n");
    ToolRun top = tarn_vz("info top.vz");
    // From 0xFFF0 only 16 addresses are left, so 4 of the 20 bytes have no place and the end is
    // held at 0xFFFF. The unprintable byte 0x01 in the name is shown as {01}.
    EXPECT_EQ(top.out, "magic:  VZF0\nname:   T{01}\ntype:   0x20 (unknown type)\n"
                       "start:  0xFFF0\nlength: 20 bytes\n"
                       "end:    0xFFFF (4 bytes past it are not loaded)\n");
}

TEST_F(TarnVz, MistakesGiveAMessageAndAFailingStatus) {
    file_write("code.vz", snapshot(0xF1, 0x8000, "GAME", {0xC9}));
    file_write("short.vz", Bytes(10, 0));
    // Line 10 links to itself.
    file_write("loop.vz", snapshot(0xF0, 0x7AE9, "LOOP", {0xE9, 0x7A, 10, 0, 'A', 0, 0, 0}));
    // The second line has no number, so tokenize must stop with an error there, after a first line
    // that is correct.
    file_write("bad.bas", bytes_of("10 PRINT\nGOTO 10\n"));
    struct Case {
        const char *arguments;
        int status;
        const char *err; // the start of standard error
    };
    // Status 2 is expected only for loop.vz, a BASIC program whose listing would not tokenize back
    // to the same bytes; the other rows expect 1. The row with ./nowhere/out.vz shows the order of
    // checks: a mistake in the listing is reported before the output path is tried.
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
        // rfind with position 0 can match only at the start, so this tests a prefix. Rows can then
        // leave out the rest of a long usage text.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << " -> " << run.err;
    }
    // Two of the rows name out.vz as their output, and a failed tokenize must not create it.
    EXPECT_FALSE(file_exists("out.vz"));
    file_write("good.bas", bytes_of("10 END\n"));
    // The listing is correct this time, so the missing folder is what gets reported.
    ToolRun unwritable = tarn_vz("tokenize good.bas ./nowhere/out.vz");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "tarn-vz: ./nowhere/out.vz: cannot be written\n");
}

TEST_F(TarnVz, HelpGoesToStandardOutput) {
    // The last form has no file name. Without --help that is the mistake "list takes one file", so
    // the help option has to win over the argument check.
    for (const char *arguments : {"--help", "-h", "list --help"}) {
        ToolRun run = tarn_vz(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.out.rfind("usage: tarn-vz list FILE.VZ\n", 0), 0u) << arguments;
        // The prefix check above covers the first line only; this makes sure that the text goes on
        // to the options.
        EXPECT_NE(run.out.find("--long-lines"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

// A small program at 7B00: a loop with a call, and a CALL cut off by the end
// of the file.
const Bytes GAME = {0x21, 0x00, 0x70,       // 7B00 LD HL,$7000
                    0x36, 0x41,             // 7B03 loop: LD (HL),$41
                    0x23,                   // 7B05 INC HL
                    0x10, 0xFB,             // 7B06 DJNZ loop
                    0xCD, 0x0F, 0x7B,       // 7B08 CALL fill
                    0xDD, 0xCB, 0x02, 0x07, // 7B0B RLC (IX+$02),A
                    0xC9,                   // 7B0F fill: RET
                    0xCD, 0x00};            // 7B10 the first two bytes of a CALL

TEST_F(TarnVz, DisasmListsMachineCodeWithLabels) {
    file_write("GAME.VZ", snapshot(0xF1, 0x7B00, "GAME", GAME));
    // 7000 lies outside the program's addresses, so screen can appear only as an operand and never
    // as a label line.
    file_write("game.sym", bytes_of("7B03 loop\n7B0F fill\n7000 screen\n"));
    ToolRun run = tarn_vz("disasm GAME.VZ --sym game.sym");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The jump distance 0xFB is -5, counted from the following instruction: 0x7B08 - 5 = 0x7B03,
    // which the symbol file calls loop. The last CALL lacks its third byte, so its two bytes come
    // out as data.
    EXPECT_EQ(run.out, "7B00  21 00 70      LD HL,screen\n"
                       "loop:\n"
                       "7B03  36 41         LD (HL),$41\n"
                       "7B05  23            INC HL\n"
                       "7B06  10 FB         DJNZ loop\n"
                       "7B08  CD 0F 7B      CALL fill\n"
                       "7B0B  DD CB 02 07   RLC (IX+$02),A\n"
                       "fill:\n"
                       "7B0F  C9            RET\n"
                       "7B10  CD 00         DB $CD,$00\n");

    // A range by label and by number, without labels the addresses show.
    run = tarn_vz("disasm GAME.VZ --from 7B05 --to '$7B08'");
    EXPECT_EQ(run.status, 0) << run.err;
    // --to names the last instruction to show, not the last byte: the CALL at 7B08 is printed
    // whole although it reaches 7B0A. With no symbol file the targets stay numbers.
    EXPECT_EQ(run.out, "7B05  23            INC HL\n"
                       "7B06  10 FB         DJNZ $7B03\n"
                       "7B08  CD 0F 7B      CALL $7B0F\n");
    // The options stand on both sides of the file name here. --from takes the label fill from the
    // symbol file, and without --to the output runs to the end of the program.
    run = tarn_vz("disasm --sym game.sym GAME.VZ --from fill");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "fill:\n7B0F  C9            RET\n7B10  CD 00         DB $CD,$00\n");

    // Bytes that would lie past 0xFFFF are not there.
    file_write("TOP.VZ", snapshot(0xF1, 0xFFFE, "TOP", {0x00, 0xC3, 0x00, 0x7B}));
    run = tarn_vz("disasm TOP.VZ");
    EXPECT_EQ(run.status, 0) << run.err;
    // Four bytes from 0xFFFE leave room for two. The jump at 0xFFFF has lost its address bytes, so
    // it is shown as data, not completed with the bytes that follow in the file.
    EXPECT_EQ(run.out, "FFFE  00            NOP\nFFFF  C3            DB $C3\n");
}

TEST_F(TarnVz, DisasmRefusesBasicAndBadOptions) {
    file_write("PROG.VZ", snapshot(0xF0, 0x7AE9, "PROG", {0xF5, 0x7A, 0x0A, 0x00, 0x8A, 0x00}));
    ToolRun run = tarn_vz("disasm PROG.VZ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Only parts of the message are checked: it must say why the file is refused and name the
    // command that lists such programs.
    EXPECT_NE(run.err.find("a BASIC program"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tarn-vz list"), std::string::npos) << run.err;

    file_write("GAME.VZ", snapshot(0xF1, 0x7B00, "GAME", GAME));
    // The file can be read but has no symbol in it. That is an error of its own, distinct from the
    // missing file in the first row.
    file_write("garbage.sym", Bytes{0x00, 0xFF, 0x13, 0x37, '\n', 0x80});
    struct Mistake {
        const char *arguments;
        const char *message;
    };
    // GAME has 18 bytes from 7B00, so its last address is 7B11, the inclusive bound in the --to
    // message. The reversed range uses two addresses that are each valid, so only their order can
    // be at fault.
    const Mistake mistakes[] = {
        {"disasm GAME.VZ --sym missing.sym", "missing.sym: cannot be opened"},
        {"disasm GAME.VZ --sym garbage.sym", "garbage.sym: no symbols found"},
        {"disasm GAME.VZ --from nowhere", "--from nowhere: not an address or a known label"},
        {"disasm GAME.VZ --to 8000", "--to 8000: outside the program (7B00-7B11)"},
        {"disasm GAME.VZ --from 7B08 --to 7B00", "--from 7B08 lies after --to 7B00"},
        {"disasm GAME.VZ --from", "--from needs a value"},
        {"disasm", "disasm takes one file"},
        {"disasm missing.vz", "missing.vz: cannot be opened"},
    };
    for (const Mistake &m : mistakes) {
        run = tarn_vz(m.arguments);
        EXPECT_EQ(run.status, 1) << m.arguments;
        // Nothing may reach standard output on a mistake, so a caller never takes part of a
        // disassembly for a whole one.
        EXPECT_EQ(run.out, "") << m.arguments;
        EXPECT_NE(run.err.find(m.message), std::string::npos) << m.arguments << ": " << run.err;
    }
}

// Disk images ---------------------------------------------------------------

VzdosImage image_of(const std::string &path) {
    // Takes the file's bytes as they are, which suits images of the full 99200 bytes. The test of
    // shorter archive layouts goes through vzdos_image_load instead.
    VzdosImage image;
    image.bytes = file_read(path);
    return image;
}

int files_in_folder() {
    int n = 0;
    // exists() follows links, so a link counts only while its target is there. The count is not
    // recursive and takes in out.txt and err.txt.
    for (const auto &f : std::filesystem::directory_iterator(".")) n += f.exists() ? 1 : 0;
    return n;
}

TEST_F(TarnVz, DiskFilesGoInAndComeBackOut) {
    ToolRun formatted = tarn_vz("format disk.dsk");
    ASSERT_EQ(formatted.status, 0) << formatted.err;
    // 40 tracks of 2480 bytes each.
    EXPECT_EQ(file_read("disk.dsk").size(), 99200u);
    ToolRun empty = tarn_vz("dir disk.dsk");
    EXPECT_EQ(empty.status, 0);
    // The 624 free sectors are 39 tracks of 16, as track 0 holds the directory. A sector carries
    // 126 bytes of a file, and 624 * 126 = 78624; the other 2 of its 128 bytes link to the next
    // sector.
    EXPECT_EQ(empty.out, "0 files, 624 sectors free (78624 bytes)\n");

    Bytes basic = snapshot(0xF0, 0x7AE9, "HELLO", Bytes(300, 0x41));
    Bytes code = snapshot(0xF1, 0x8000, "MC", Bytes(300, 0xC9));
    file_write("hello.vz", basic);
    file_write("code.vz", code);
    file_write("notes.txt", bytes_of("1,2\r\nHELLO, WORLD\n"));
    ToolRun put_basic = tarn_vz("put disk.dsk hello.vz");
    ASSERT_EQ(put_basic.status, 0) << put_basic.err;
    EXPECT_EQ(put_basic.out, "T:HELLO     300 bytes\n");
    ASSERT_EQ(tarn_vz("put disk.dsk code.vz mc").status, 0);
    ASSERT_EQ(tarn_vz("put --data disk.dsk notes.txt").status, 0);
    ToolRun listed = tarn_vz("dir disk.dsk");
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Each 300-byte program needs 3 sectors (126 + 126 + 48) and the short text needs 1, so 624 -
    // 7 = 617 are free. The name mc given in lower case is stored as MC, and NOTES comes from the
    // file name.
    EXPECT_EQ(listed.out, "T:HELLO     7AE9-7C15    300 bytes\n"
                          "B:MC        8000-812C    300 bytes\n"
                          "D:NOTES     data\n"
                          "3 files, 617 sectors free (77742 bytes)\n");
    // The disk image, the three input files, out.txt and err.txt; a temporary file left by put
    // would make it seven.
    EXPECT_EQ(files_in_folder(), 6);

    // The independent reader agrees with what the tool wrote.
    VzdosImage image = image_of("disk.dsk");
    VzdosEntry entry;
    ASSERT_EQ(vzdos_find(image, "MC", entry).error, VZDOS_OK);
    EXPECT_EQ(entry.type, 'B');
    // HELLO came first and took sectors 0 to 2 of track 1, so MC starts at sector 3.
    EXPECT_EQ(entry.track, 1);
    EXPECT_EQ(entry.sector, 3);

    ASSERT_EQ(tarn_vz("get disk.dsk hello back.vz").status, 0);
    // The header's name is the same as the name on the disk, so the comparison can cover the
    // header as well as the body.
    EXPECT_EQ(file_read("back.vz"), basic);
    // back.vz exists from the get before, so replacing it needs --force.
    ASSERT_EQ(tarn_vz("get --force disk.dsk MC back.vz").status, 0);
    EXPECT_EQ(file_read("back.vz"), code);
    ASSERT_EQ(tarn_vz("get disk.dsk notes notes.back").status, 0);
    // A data file does not come back byte for byte: the \r\n in notes.txt returns as \n.
    EXPECT_EQ(string_of(file_read("notes.back")), "1,2\nHELLO, WORLD\n");
}

TEST_F(TarnVz, RefusedPutsLeaveTheImageAsItWas) {
    ASSERT_EQ(tarn_vz("format disk.dsk").status, 0);
    file_write("hello.vz", snapshot(0xF0, 0x7AE9, "HELLO", Bytes(10, 0x41)));
    // A start of 0 and 0xFFFF bytes end exactly at 0xFFFF, the highest end address a file can
    // have. Both big files are called BIG in their headers, but put names them after their files,
    // BIG1 and BIG2, so the second fails for lack of space and not for its name.
    file_write("big1.vz", snapshot(0xF1, 0x0000, "BIG", Bytes(0xFFFF, 0x11)));
    file_write("big2.vz", snapshot(0xF1, 0x0000, "BIG", Bytes(0xFFFF, 0x22)));
    file_write("odd.vz", snapshot(0x20, 0x7AE9, "ODD", Bytes(10, 0)));
    // 0xFFF0 + 16 = 0x10000, one more than a 16-bit end address can hold, although every byte
    // itself would fit in memory.
    file_write("past.vz", snapshot(0xF1, 0xFFF0, "PAST", Bytes(16, 0)));
    ASSERT_EQ(tarn_vz("put disk.dsk hello.vz").status, 0);
    ASSERT_EQ(tarn_vz("put disk.dsk big1.vz").status, 0); // 521 of the 623 sectors left
    // Taken after both successful puts. Only 102 sectors are free now, while big2.vz needs 521.
    Bytes before = file_read("disk.dsk");
    struct Case {
        const char *arguments;
        const char *err;
    };
    const Case cases[] = {
        {"put disk.dsk hello.vz",
         "tarn-vz: disk.dsk: HELLO: a file of that name exists; the image is unchanged\n"},
        {"put disk.dsk hello.vz big1",
         "tarn-vz: disk.dsk: big1: a file of that name exists; the image is unchanged\n"},
        {"put disk.dsk big2.vz", "tarn-vz: disk.dsk: BIG2: disk full; the image is unchanged\n"},
        {"put disk.dsk hello.vz NINECHARS",
         "tarn-vz: disk.dsk: NINECHARS: bad file name (1 to 8 characters the machine can show, "
         "no quote); the image is unchanged\n"},
        {"put disk.dsk odd.vz",
         "tarn-vz: odd.vz: type 0x20 is neither a BASIC program (0xF0) nor machine code "
         "(0xF1)\n"},
        {"put disk.dsk past.vz",
         "tarn-vz: past.vz: 16 bytes from 0xFFF0 run past 0xFFFF, where a file's end address "
         "stops\n"},
        {"put disk.dsk missing.vz", "tarn-vz: missing.vz: cannot be opened\n"},
        {"format disk.dsk",
         "tarn-vz: disk.dsk: exists; format --force formats it anew (its files are lost)\n"},
    };
    for (const Case &c : cases) {
        ToolRun run = tarn_vz(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
        // The whole image is compared, so sectors written before the disk turned out to be full
        // would show up as well.
        EXPECT_EQ(file_read("disk.dsk"), before) << c.arguments;
    }
    // No temporary file is left behind.
    EXPECT_EQ(files_in_folder(), 8);
    // The same command without --force was refused in the table above. With it both files are gone
    // and all 624 sectors are free again.
    ToolRun again = tarn_vz("format --force disk.dsk");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(tarn_vz("dir disk.dsk").out, "0 files, 624 sectors free (78624 bytes)\n");
}

TEST_F(TarnVz, BadImagesGetAMessage) {
    // 5000 bytes are more than one track, so this file passes the length check that short.dsk
    // fails and is refused only when no sector is found in it.
    file_write("garbage.dsk", Bytes(5000, 0x55));
    file_write("short.dsk", Bytes(100, 0));
    file_make_sparse("huge.dsk", {}, 1000000);
    // A file whose last sector links back to its first.
    VzdosImage image;
    vzdos_format(image);
    // 300 bytes fill sectors 0 and 1 of track 1 and part of sector 2, which makes sector 2 the
    // last of the file.
    Bytes data(300, 7);
    ASSERT_EQ(vzdos_put(image, 'D', "LOOP", 0, data.data(), data.size()).error, VZDOS_OK);
    uint8_t last[128];
    ASSERT_EQ(vzdos_sector_read(image, 1, 2, last).error, VZDOS_OK);
    // Bytes 126 and 127 of a sector hold the track and sector of the next one. Track 1, sector 0
    // is where LOOP begins, so a reader that just followed the links would never end.
    last[126] = 1;
    last[127] = 0;
    // Written through the sector function and not into the raw bytes, so the sector still reads
    // correctly and the link is the only fault the tool can report.
    ASSERT_EQ(vzdos_sector_write(image, 1, 2, last).error, VZDOS_OK);
    file_write("loop.dsk", image.bytes);
    // A directory sector with a bad data sum.
    image.bytes[2 * 154 * 3 + 40] ^= 1; // sector 2 is in slot 6
    // The flipped byte is 40 bytes into slot 6, at 6 * 154 + 40 = 964. The image still has the
    // looping file too, but the directory is read first, so its checksum is what gets reported.
    file_write("bad.dsk", image.bytes);
    file_write("hello.vz", snapshot(0xF0, 0x7AE9, "HELLO", Bytes(10, 0x41)));
    struct Case {
        const char *arguments;
        const char *err;
    };
    // The last two rows use options that exist for other commands: --data belongs to put, --force
    // to get and format. An option is accepted only by a command that has a use for it.
    const Case cases[] = {
        {"dir garbage.dsk", "tarn-vz: garbage.dsk: the directory cannot be read (track 0 sector 0: "
                            "sector not found): not a formatted VZ disk\n"},
        {"dir short.dsk",
         "tarn-vz: short.dsk: 100 bytes, shorter than one track (2480 bytes): not a formatted "
         "disk\n"},
        {"dir huge.dsk", "tarn-vz: huge.dsk: larger than 102372 bytes: not a disk image\n"},
        {"dir missing.dsk", "tarn-vz: missing.dsk: cannot be opened\n"},
        {"get loop.dsk loop got.txt",
         "tarn-vz: loop.dsk: loop: track 1 sector 2: a sector link leads outside tracks 1-39 or "
         "back into the file\n"},
        {"get loop.dsk nope got.txt", "tarn-vz: loop.dsk: nope: file not found\n"},
        {"get bad.dsk loop got.txt",
         "tarn-vz: bad.dsk: the directory cannot be read (track 0 sector 2: data checksum does "
         "not match): not a formatted VZ disk\n"},
        {"put garbage.dsk hello.vz",
         "tarn-vz: garbage.dsk: HELLO: track 0 sector 0: sector not found; the image is "
         "unchanged\n"},
        {"dir", "tarn-vz: dir takes one disk image\nusage:"},
        {"get loop.dsk loop", "tarn-vz: get takes a disk image, a file name and the file to "
                              "write\nusage:"},
        {"put loop.dsk", "tarn-vz: put takes a disk image, a file and an optional name\nusage:"},
        {"dir --data loop.dsk", "tarn-vz: unknown option --data\nusage:"},
        {"put --force loop.dsk hello.vz", "tarn-vz: unknown option --force\nusage:"},
    };
    // Read before the loop because one row tries a put into this very file, which must leave it
    // unchanged.
    Bytes garbage = file_read("garbage.dsk");
    for (const Case &c : cases) {
        ToolRun run = tarn_vz(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << " -> " << run.err;
    }
    // Reading LOOP gives good sectors before the bad link is met, yet no partly written output may
    // remain.
    EXPECT_FALSE(file_exists("got.txt"));
    EXPECT_EQ(file_read("garbage.dsk"), garbage);
}

TEST_F(TarnVz, DirShowsTitleEntriesAsStored) {
    VzdosImage image;
    vzdos_format(image);
    Bytes file(10, 1);
    ASSERT_EQ(vzdos_put(image, 'T', "GAME", 0x7AE9, file.data(), file.size()).error, VZDOS_OK);
    uint8_t dir[128];
    ASSERT_EQ(vzdos_sector_read(image, 0, 0, dir).error, VZDOS_OK);
    // A directory entry is 16 bytes. GAME's entry moves to the second place to free the first for
    // the title.
    std::memmove(dir + 16, dir, 16);
    const uint8_t title[16] = {0xD4, 0xC9, 0xD4, 0xCC, 0xC5, '{', 0xA0, 0xA0,
                               0xA0, 0xA0, 0,    0,    0,    0,   0,    0};
    std::memcpy(dir, title, 16);
    ASSERT_EQ(vzdos_sector_write(image, 0, 0, dir).error, VZDOS_OK);
    file_write("title.dsk", image.bytes);
    ToolRun run = tarn_vz("dir title.dsk");
    EXPECT_EQ(run.status, 0) << run.err;
    // The title's ten name bytes appear in hex without type or addresses, and the entry is not
    // counted as a file. The brace is written {7B} too, so it cannot be mistaken for the start of
    // an escape.
    EXPECT_EQ(run.out, "{D4}{C9}{D4}{CC}{C5}{7B}{A0}{A0}{A0}{A0}\n"
                       "T:GAME      7AE9-7AF3     10 bytes\n"
                       "1 file, 623 sectors free (78498 bytes)\n");
}

TEST_F(TarnVz, HelpNamesTheDiskCommands) {
    ToolRun run = tarn_vz("--help");
    for (const char *word :
         {"tarn-vz dir IMAGE.DSK", "tarn-vz get [--force] IMAGE.DSK NAME OUT",
          "tarn-vz put [--data] IMAGE.DSK FILE [NAME]", "tarn-vz format [--force] IMAGE.DSK"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// A failed write never removes what the output path named (here a link to
// a full device), and a good one replaces a file whole.
TEST_F(TarnVz, FailedWriteLeavesTheOutputPathAlone) {
    file_write("p.bas", bytes_of("10 PRINT 1\n"));
    // On Linux /dev/full can be opened, but writes to it fail as on a full disk. The failure thus
    // comes after the path was accepted, when a careless cleanup could delete the link.
    ASSERT_EQ(symlink("/dev/full", "full.vz"), 0);
    ToolRun run = tarn_vz("tokenize p.bas full.vz");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarn-vz: full.vz: cannot be written\n");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and describe the device instead.
    ASSERT_EQ(lstat("full.vz", &info), 0) << "the link was removed";
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    file_write("old.vz", bytes_of("old"));
    ASSERT_EQ(tarn_vz("tokenize p.bas old.vz").status, 0);
    const Bytes written = file_read("old.vz");
    // More than the 24-byte header means that the three bytes of the old file were replaced by a
    // whole snapshot with a body.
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

// A failed get never removes what the output path named (here a link to a
// full device), and an existing file is replaced only with --force.
TEST_F(TarnVz, GetLeavesTheOutputAloneUnlessToldToReplaceIt) {
    ASSERT_EQ(tarn_vz("format disk.dsk").status, 0);
    const Bytes basic = snapshot(0xF0, 0x7AE9, "HELLO", Bytes(20, 0x41));
    file_write("hello.vz", basic);
    ASSERT_EQ(tarn_vz("put disk.dsk hello.vz").status, 0);

    ASSERT_EQ(symlink("/dev/full", "full.vz"), 0);
    // full.vz exists and --force is missing, yet the write error is expected here and not the
    // refusal that the ordinary file mine.vz gets below.
    ToolRun full = tarn_vz("get disk.dsk hello full.vz");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("tarn-vz: full.vz: cannot be written"), std::string::npos) << full.err;
    struct stat info;
    ASSERT_EQ(lstat("full.vz", &info), 0) << "the link was removed";
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    file_write("mine.vz", bytes_of("mine"));
    ToolRun refused = tarn_vz("get disk.dsk hello mine.vz");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tarn-vz: mine.vz: exists; get --force replaces it\n");
    EXPECT_EQ(string_of(file_read("mine.vz")), "mine");

    ToolRun forced = tarn_vz("get --force disk.dsk hello mine.vz");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(file_read("mine.vz"), basic);
    // disk.dsk, hello.vz, full.vz, mine.vz, out.txt, err.txt: no temporary file left
    EXPECT_EQ(files_in_folder(), 6);
}

// An image named through a symbolic or a hard link: the file linked to
// takes the change, keeps its mode, and the links stay links.
TEST_F(TarnVz, PutAndFormatThroughLinksChangeTheRealImage) {
    ASSERT_EQ(tarn_vz("format real.dsk").status, 0);
    // A new file usually gets 0644, so a replacement made without copying the old mode would be
    // noticed.
    ASSERT_EQ(chmod("real.dsk", 0640), 0);
    ASSERT_EQ(symlink("real.dsk", "soft.dsk"), 0);
    ASSERT_EQ(link("real.dsk", "hard.dsk"), 0);
    struct stat before;
    ASSERT_EQ(stat("real.dsk", &before), 0);
    file_write("hello.vz", snapshot(0xF0, 0x7AE9, "HELLO", Bytes(20, 0x41)));
    file_write("code.vz", snapshot(0xF1, 0x8000, "MC", Bytes(20, 0xC9)));

    struct Case {
        const char *command;
        size_t files; // on real.dsk after it
    };
    // The rows build on each other, so their order matters: two puts through different links add
    // up to 2 files, a format clears them, and so on.
    const Case cases[] = {
        {"put soft.dsk hello.vz", 1},   {"put hard.dsk code.vz", 2},
        {"format --force soft.dsk", 0}, {"put hard.dsk hello.vz", 1},
        {"format --force hard.dsk", 0},
    };
    for (const Case &c : cases) {
        ToolRun run = tarn_vz(c.command);
        ASSERT_EQ(run.status, 0) << c.command << ": " << run.err;
        std::vector<VzdosEntry> entries;
        // Whichever name the command used, the result is read through real.dsk, so a change made
        // only to a copy behind one link would be seen.
        VzdosImage real = image_of("real.dsk");
        ASSERT_EQ(vzdos_list(real, entries).error, VZDOS_OK) << c.command;
        EXPECT_EQ(entries.size(), c.files) << c.command;
        struct stat soft, hard, after;
        ASSERT_EQ(lstat("soft.dsk", &soft), 0);
        EXPECT_TRUE(S_ISLNK(soft.st_mode)) << c.command;
        ASSERT_EQ(stat("hard.dsk", &hard), 0);
        ASSERT_EQ(stat("real.dsk", &after), 0);
        // Two names with one inode and a link count of 2 show that the hard link is intact.
        // Renaming a new file over one of the names would leave the other on the old file, each
        // with a count of 1.
        EXPECT_EQ(hard.st_ino, after.st_ino) << c.command;
        EXPECT_EQ(after.st_nlink, 2u) << c.command;
        // The mask drops the file type bits and keeps the permissions, with the set-id and sticky
        // bits.
        EXPECT_EQ(after.st_mode & 07777, 0640u) << c.command;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.command;
    }
    // real.dsk, soft.dsk, hard.dsk, hello.vz, code.vz, out.txt, err.txt
    EXPECT_EQ(files_in_folder(), 7);
}

// While the emulator has an image mounted, put and format leave it alone:
// a new file renamed over it would take none of the emulator's later writes.
TEST_F(TarnVz, AnImageTheEmulatorHasMountedIsRefused) {
    ASSERT_EQ(tarn_vz("format disk.dsk").status, 0);
    const Bytes formatted = file_read("disk.dsk");
    file_write("hello.vz", snapshot(0xF0, 0x7AE9, "HELLO", Bytes(20, 0x41)));
    // The mount is held by the test process while the tool runs as its child, so the tool has to
    // notice it across processes.
    ASSERT_EQ(disk_mount(0, "disk.dsk"), 0);
    for (const char *command : {"put disk.dsk hello.vz", "format --force disk.dsk"}) {
        ToolRun run = tarn_vz(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err,
                  "tarn-vz: disk.dsk: in use (a running TARN has it mounted); unmount it or end "
                  "TARN first\n")
            << command;
        // Compared with the freshly formatted image, so neither a stored file nor a new format can
        // have got through.
        EXPECT_EQ(file_read("disk.dsk"), formatted) << command;
    }
    // dir and get only read it.
    EXPECT_EQ(tarn_vz("dir disk.dsk").status, 0);
    // Must come before the last put, which is the same command that was refused while the disk was
    // mounted.
    disk_unmount(0);
    ToolRun put = tarn_vz("put disk.dsk hello.vz");
    EXPECT_EQ(put.status, 0) << put.err;
}

} // namespace

namespace {

// One drive image cut as archives hold them: the last track or every track
// without its 16-byte tail, a stray byte after it or not.
Bytes archive_layout_of(const Bytes &drive, bool all_short, bool stray) {
    Bytes out;
    for (int t = 0; t < 40; t++) {
        // The condition is (all_short || t == 39). A track is 16 sector slots of 154 bytes, 2464
        // in all, and then the 16-byte tail that is dropped here.
        size_t keep = all_short || t == 39 ? 2464 : 2480;
        out.insert(out.end(), drive.begin() + t * 2480, drive.begin() + t * 2480 + keep);
    }
    if (stray) out.push_back(0x1A);
    return out;
}

} // namespace

TEST_F(TarnVz, EveryArchiveLayoutListsGetsAndPutsInItsOwnSize) {
    ASSERT_EQ(tarn_vz("format disk.dsk").status, 0);
    Bytes basic = snapshot(0xF0, 0x7AE9, "HELLO", Bytes(300, 0x41));
    // HELLO's 3 sectors leave 13 on track 1, so 4 of the 17 go to track 2. Without the tails that
    // track starts at 2 * 2464 = 4928 and not at 4960, so a put that assumed full tracks would
    // write to the wrong place.
    Bytes code = snapshot(0xF1, 0x8000, "CODE", Bytes(2100, 0xC9)); // 17 sectors: onto track 2
    file_write("hello.vz", basic);
    file_write("code.vz", code);
    ASSERT_EQ(tarn_vz("put disk.dsk hello.vz").status, 0);
    Bytes drive = file_read("disk.dsk");
    ToolRun expected = tarn_vz("dir disk.dsk");
    ASSERT_EQ(expected.status, 0);
    // The sizes follow from the cuts: 99200 - 16 = 99184 with only the last track short, 40 * 2464
    // = 98560 with all of them short, and one more for the stray byte.
    const struct {
        bool all_short, stray;
        size_t size;
    } cases[] = {
        {false, false, 99184}, {false, true, 99185}, {true, false, 98560}, {true, true, 98561}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        Bytes cut = archive_layout_of(drive, c.all_short, c.stray);
        ASSERT_EQ(cut.size(), c.size);
        // Written afresh for each layout, since the put further down changes it.
        file_write("cut.dsk", cut);
        ToolRun listed = tarn_vz("dir cut.dsk");
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, expected.out);
        // back.vz is left over from the layout before, so from the second pass on --force is
        // needed.
        ToolRun got = tarn_vz("get --force cut.dsk hello back.vz");
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(file_read("back.vz"), basic);
        ToolRun put = tarn_vz("put cut.dsk code.vz");
        ASSERT_EQ(put.status, 0) << put.err;
        Bytes after = file_read("cut.dsk");
        EXPECT_EQ(after.size(), c.size);
        // The stray byte must still be the last one, neither dropped nor overwritten by the put.
        if (c.stray) {
            EXPECT_EQ(after.back(), 0x1A);
        }
        // every sector as the same put leaves the drive's own image
        file_write("ref.dsk", drive);
        ASSERT_EQ(tarn_vz("put ref.dsk code.vz").status, 0);
        VzdosImage ours, reference;
        std::string message;
        ASSERT_TRUE(vzdos_image_load("cut.dsk", ours, message)) << message;
        ASSERT_TRUE(vzdos_image_load("ref.dsk", reference, message)) << message;
        // Sectors are compared through the reader because the same sector lies at different
        // offsets in the two files. This covers the directory on track 0 as well as the sectors
        // that hold no file.
        for (int t = 0; t < 40; t++)
            for (int s = 0; s < 16; s++) {
                uint8_t a[128], b[128];
                ASSERT_EQ(vzdos_sector_read(ours, t, s, a).error, VZDOS_OK) << t << "/" << s;
                ASSERT_EQ(vzdos_sector_read(reference, t, s, b).error, VZDOS_OK);
                ASSERT_EQ(std::memcmp(a, b, 128), 0) << t << "/" << s;
            }
        got = tarn_vz("get --force cut.dsk code back.vz");
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(file_read("back.vz"), code);
    }
}

TEST_F(TarnVz, TapesConvertBothWaysAndList) {
    Bytes code = snapshot(0xF1, 0x8000, "GAME", Bytes(700, 0x3C));
    // Replaces the constant fill with a pattern that repeats only every 256 bytes, so a lost,
    // doubled or shifted byte in the conversion changes the result.
    for (size_t i = 0; i < 700; i++) code[24 + i] = static_cast<uint8_t>(i * 11);
    file_write("game.vz", code);
    // No option names a format; the output's file name tells which one to write. The program goes
    // from snapshot to tape file to sound and back, and must return unchanged.
    ToolRun run = tarn_vz("tape game.vz game.cvz");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(tarn_vz("tape game.cvz game.wav").status, 0);
    run = tarn_vz("tape game.wav back.vz");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(file_read("back.vz"), code);
    ASSERT_EQ(tarn_vz("tape game.wav back.cvz").status, 0);
    // The tape file made from the sound equals the one made from the snapshot, so the detour loses
    // nothing.
    EXPECT_EQ(file_read("back.cvz"), file_read("game.cvz"));

    // a second program after the first, its sum damaged
    Bytes tape = file_read("game.cvz");
    Bytes basic = snapshot(0xF0, 0x7AE9, "LATER", Bytes(10, 0x41));
    file_write("later.vz", basic);
    ASSERT_EQ(tarn_vz("tape later.vz later.cvz").status, 0);
    Bytes later = file_read("later.cvz");
    // Only the sum is altered and not the program, so the listing must still show the right name,
    // addresses and length beside the wrong checksum.
    later[later.size() - 22] ^= 1; // the sum's low byte
    tape.insert(tape.end(), later.begin(), later.end());
    file_write("two.cvz", tape);
    ASSERT_EQ(tarn_vz("tape two.cvz two.wav").status, 0);
    // Both kinds of tape must give the same listing. A damaged program is marked in it, but the
    // status stays 0, since listing the tape succeeded.
    for (const char *name : {"two.cvz", "two.wav"}) {
        run = tarn_vz(std::string("tape ") + name);
        EXPECT_EQ(run.status, 0) << name << run.err;
        EXPECT_EQ(run.out, " 1  B F1  GAME               8000-82BC    700 bytes  checksum right\n"
                           " 2  T F0  LATER              7AE9-7AF3     10 bytes  checksum WRONG\n"
                           "2 programs\n")
            << name;
    }
    // The number picks the program as the listing counts them, so 2 is the damaged LATER.
    // Extracting it fails and writes no file, unlike listing it.
    run = tarn_vz("tape two.wav second.vz 2");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("checksum wrong"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("second.vz"));
    // Without a number the first program is taken, and the damage to the second does not matter.
    run = tarn_vz("tape two.cvz first.vz");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(file_read("first.vz"), code);
    EXPECT_EQ(tarn_vz("tape two.cvz out.txt").status, 1);
    // Programs are counted from 1, so 0 is refused.
    EXPECT_EQ(tarn_vz("tape two.cvz first.vz 0").status, 1);
    file_write("empty.cvz", Bytes(100, 0x80));
    // A tape without any program still gets its summary line, but the status is 1, so a script can
    // tell it from a tape that holds something.
    run = tarn_vz("tape empty.cvz");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 programs\n");
}
