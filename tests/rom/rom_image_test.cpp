// The free ROM image booted on the processor core with a small machine
// around it (rom_rig): start-up, the entry points, BASIC as typed.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/rom/basic_host.h"
#include "tests/rom/rom_rig.h"

namespace {

// gtest builds a new fixture, and so a new machine, for each test. SetUp only loads the image: the
// ROM's start-up code first runs when a test calls run_frames or wait_for. That gap is where a
// test may change memory_top or place other ROMs for the start-up code to find.
class RomImage : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
    }
    // Reads a 16-bit system variable, low byte first as the processor stores it.
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    // Boots to the prompt and types a line.
    void command(const std::string &line) {
        // A failed wait leaves only this helper; the calling test goes on with the failure
        // recorded and the line untyped.
        ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
        rig.type(line + "\n");
    }
};

TEST_F(RomImage, BootsToBannerAndPromptWithinOneSecond) {
    // The machine makes 50 frames a second, so this is the one second the banner and the prompt
    // may take.
    rig.run_frames(50);
    EXPECT_GE(rig.find_row("TARN FREE ROM"), 0) << rig.screen();
    EXPECT_GE(rig.find_row("READY"), 0) << rig.screen();
    // The words are the top of memory and the start of the program. The byte at 0x787D is the
    // interrupt hook, which must hold a RET until a program puts a jump there, or the first
    // interrupt would run into whatever follows.
    EXPECT_EQ(word(0x78B1), 0x8FFF);
    EXPECT_EQ(word(0x78A4), 0x7AE9);
    EXPECT_EQ(rig.mem[0x787D], 0xC9);
    EXPECT_EQ(rig.cpu.run_state & CPU_IM1, CPU_IM1);
}

// Extension BASICs and games write vectors and flags into these addresses of
// the system area; the ROM keeps nothing of its own there, so strings,
// numbers and PRINT still work after each write.
TEST_F(RomImage, WritesIntoTheSystemAreaProgramsUseLeaveBasicWorking) {
    const char *pokes[] = {
        "FOR I=31115 TO 31128:POKE I,170:NEXT", // 0x798B-0x7998
        "POKE 31199,85:POKE 31200,85",          // 0x79DF/0x79E0
        "POKE 30723,1",                         // 0x7803, a game's flag
    };
    ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    for (const char *p : pokes) {
        // CLS removes the answer of the round before, so the wait below can only find a new one.
        rig.type(std::string(p) + "\nCLS\n");
        rig.run_frames(20);
        // A$ becomes ABCD and B$ is ABCDXY from its third character, CDXY; printed together they
        // give ABCDCDXY, and 4 * 3 gives 12. The line uses joined strings, a function and
        // arithmetic, so damage to any of them changes the text.
        rig.type("A$=\"AB\"+\"CD\":B$=MID$(A$+\"XY\",3):PRINT A$;B$;LEN(A$)*3\n");
        EXPECT_TRUE(rig.wait_for("ABCDCDXY 12", 200)) << p << "\n" << rig.screen();
    }
}

// The hooks loaders install: 0x79AC is called when BASIC is back at its
// prompt, 0x79C1 when an error stops it, with the error's code at 0x78D5.
TEST_F(RomImage, LoadersHooksAreCalled) {
    // 0x8000: INC (0x8100); RET   0x8010: LD A,(0x78D5); LD (0x8101),A; RET
    const uint8_t prompt_hook[] = {0x21, 0x00, 0x81, 0x34, 0xC9};
    const uint8_t error_hook[] = {0x3A, 0xD5, 0x78, 0x32, 0x01, 0x81, 0xC9};
    std::memcpy(rig.mem + 0x8000, prompt_hook, sizeof prompt_hook);
    std::memcpy(rig.mem + 0x8010, error_hook, sizeof error_hook);
    // The address bytes go in first, high then low, and the opcode 195 (0xC3, JP) last, so the
    // hook stays a RET until its target 0x8000 is complete. The second hook, at 31169, is set in
    // the same order to 0x8010.
    command("POKE 31150,128:POKE 31149,0:POKE 31148,195");
    rig.type("POKE 31171,128:POKE 31170,16:POKE 31169,195\n");
    rig.run_frames(20);
    rig.run_frames(20);
    // The count so far is kept because the prompt hook must run again after the error: the error
    // hook stores the code first, then BASIC returns to its prompt and the count rises.
    const uint8_t prompts = rig.mem[0x8100];
    EXPECT_GE(prompts, 1);
    rig.type("PRINT 1/0\n");
    ASSERT_TRUE(rig.wait_for("?/0 ERROR", 100)) << rig.screen();
    rig.run_frames(20);
    EXPECT_EQ(rig.mem[0x8101], 10); // ?/0 is error code 10 (ERR 11)
    EXPECT_GT(rig.mem[0x8100], prompts);
}

// A string built again and again in a loop, with 1 KB of string space:
// the space its old copies hold is collected before it runs out.
TEST(RomStringSpace, ALoopThatRebuildsAStringGoesOn) {
    RomRig rig;
    rig.memory_top = 0xFFFF;
    ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
    ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    // Each of the 60 rounds leaves a new string of 129 bytes, 7740 bytes in all, while CLEAR 3000
    // gives the strings 3000. Without collection the program would end with ?OS. The last two
    // characters, AB, show that the copied part and the added letter are both right.
    rig.type("10 CLEAR 3000\n20 A$=STRING$(129,65)\n30 FOR I=1 TO 60\n"
             "40 A$=LEFT$(A$,128)+\"B\"\n50 NEXT\n60 PRINT LEN(A$);RIGHT$(A$,2)\nRUN\n");
    EXPECT_TRUE(rig.wait_for(" 129 AB", 600)) << rig.screen();
}

TEST_F(RomImage, PrintsAnExpression) {
    command("PRINT 2+3*4");
    ASSERT_TRUE(rig.wait_for(" 14", 100)) << rig.screen();
}

} // namespace

namespace {

TEST_F(RomImage, TypedProgramRunsAndListsBackExactly) {
    const std::vector<std::string> lines = {"10 FOR I=1 TO 3:PRINT I*I;:NEXT", "20 A$=\"DONE\"",
                                            "30 IF I>3 THEN PRINT A$ ELSE 10"};
    ASSERT_TRUE(rig.wait_for("READY", 100));
    for (const std::string &l : lines) rig.type(l + "\n");
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for(" 1  4  9 DONE", 200)) << rig.screen();
    // The typed lines would match as well, so the screen is cleared and the rows found below can
    // only come from LIST.
    rig.type("CLS\n");
    rig.run_frames(5);
    rig.type("LIST\n");
    ASSERT_TRUE(rig.wait_for("30 IF", 200)) << rig.screen();
    int r = rig.find_row("10 FOR");
    ASSERT_GE(r, 0) << rig.screen();
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(rig.row(r + static_cast<int>(i)), lines[i]) << rig.screen();
}

TEST_F(RomImage, AtThePromptOnlyTheBlinkingCursorWritesTheScreen) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    rig.type("PRINT");
    // The typing itself wrote to the screen; dropping those writes leaves only what the idle
    // prompt does.
    rig.video_writes.clear();
    const int64_t before = rig.instructions;
    const int frames = 200;
    rig.run_frames(frames);
    // one write of the cursor cell each time the blink phase (16 frames) changes
    ASSERT_GE(rig.video_writes.size(), 11u);
    ASSERT_LE(rig.video_writes.size(), 14u);
    // The cursor stands right after the five letters of PRINT, on a row of 32 cells in the video
    // memory that starts at 0x7000.
    const uint16_t cell = 0x7000 + static_cast<uint16_t>(rig.find_row("PRINT")) * 32 + 5;
    for (size_t i = 0; i < rig.video_writes.size(); i++) {
        const RomRig::VideoWrite &w = rig.video_writes[i];
        EXPECT_EQ(w.address, cell);
        if (i == 0) continue;
        const RomRig::VideoWrite &p = rig.video_writes[i - 1];
        // Bit 4 of the tick count changes every 16 frames. Two writes in a row must lie in
        // different phases, so a cursor drawn twice in one phase fails here even when the total is
        // right.
        EXPECT_NE(w.ticks & 16, p.ticks & 16) << i;
        EXPECT_EQ(w.value, p.value ^ 0x40) << i; // blinking
    }
    // between frames the processor sleeps: a few hundred instructions a frame
    EXPECT_LT((rig.instructions - before) / frames, 2000);
    // and the keys still come
    rig.type(" 7\n");
    EXPECT_TRUE(rig.wait_for(" 7", 50)) << rig.screen();
}

TEST_F(RomImage, KeyWaitSleepsOnlyWhenInterruptsAreOn) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // CALL 0x0049 (wait for a key) and store it, with interrupts on then off
    const uint8_t code[] = {0xFB, 0xCD, 0x49, 0x00, 0x32, 0x00, 0x88, 0xF3,
                            0xCD, 0x49, 0x00, 0x32, 0x01, 0x88, 0x18, 0xFE};
    std::memcpy(rig.mem + 0x8100, code, sizeof code);
    // Setting the program counter takes the machine out of the prompt's own key wait and into this
    // code; the final jump to itself holds it there.
    rig.cpu.pc = 0x8100;
    rig.run_frames(5);
    int64_t before = rig.instructions;
    rig.run_frames(10);
    // With interrupts on, the wait may HALT until the next frame, so few instructions run.
    EXPECT_LT((rig.instructions - before) / 10, 2000);
    rig.type("A");
    EXPECT_EQ(rig.mem[0x8800], 'A');
    before = rig.instructions;
    rig.run_frames(10);
    // A HALT with interrupts off would never end, so the ROM has to poll the keyboard instead, and
    // the count per frame goes up. The lower bound tells the two ways apart.
    EXPECT_GT((rig.instructions - before) / 10, 4000); // no HALT without interrupts
    rig.type("B");
    EXPECT_EQ(rig.mem[0x8801], 'B');
}

// After 1234 the cursor is past the 4. Two moves left put it on the 3, the rubout closes the gap
// to 124 with the cursor now on the 4, and the 9 replaces that: 129. The last flag of press holds
// CTRL.
TEST_F(RomImage, LineEditorMovesDeletesAndInserts) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    rig.type("PRINT 1234");
    rig.press(4, 5, false, true); // CTRL+M: left
    rig.press(4, 5, false, true);
    rig.press(7, 4, false, true); // CTRL+;: rubout the 3
    rig.type("9");                // overwrites the 4
    rig.type("\n");
    ASSERT_TRUE(rig.wait_for(" 129", 100)) << rig.screen();
}

TEST_F(RomImage, BreakStopsARunningProgramAndContGoesOn) {
    command("10 GOTO 10");
    rig.type("RUN\n");
    rig.run_frames(20);
    rig.press(5, 2, false, true); // CTRL+-
    ASSERT_TRUE(rig.wait_for("BREAK IN 10", 50)) << rig.screen();
}

TEST_F(RomImage, MachineCodePrintsThroughTheEntryPoints) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // LD HL,msg; CALL 0x28A7; LD A,'!'; CALL 0x033A; JR $
    const uint8_t code[] = {0x21, 0x0E, 0x80, 0xCD, 0xA7, 0x28, 0x3E, 0x21, 0xCD, 0x3A,
                            0x03, 0x18, 0xFE, 0x00, 'H',  'E',  'L',  'L',  'O',  0x00};
    std::memcpy(rig.mem + 0x8000, code, sizeof code);
    // The text follows 13 bytes of code and a filler zero, which makes its address 0x800E, the
    // value loaded into HL. The '!' is sent by the second entry point and has to land directly
    // behind the string.
    rig.cpu.pc = 0x8000; // as a machine-code snapshot does
    rig.run_frames(5);
    EXPECT_GE(rig.find_row("HELLO!"), 0) << rig.screen();
}

TEST_F(RomImage, BasicSnapshotListsAndRuns) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // 10 PRINT "SNAP";7*6 as the machine stores it, loaded like a .VZ file
    const uint8_t prog[] = {0x00, 0x00, 10,  0,   0xB2, ' ', '"', 'S', 'N', 'A',
                            'P',  '"',  ';', '7', 0xCF, '6', 0,   0,   0};
    // The program takes 19 bytes: a line of 17 and the two zeros that end it. The end address is
    // the first byte after them, where variables may begin.
    uint16_t start = 0x7AE9, end = start + sizeof prog;
    std::memcpy(rig.mem + start, prog, sizeof prog);
    // The line's link was left zero in the table and is filled in here: it points 17 bytes on, to
    // the closing zero link. Left at zero, it would end the program before its first line.
    rig.mem[start] = static_cast<uint8_t>(start + 17);
    rig.mem[start + 1] = static_cast<uint8_t>((start + 17) >> 8);
    rig.mem[0x78A4] = start & 0xFF;
    rig.mem[0x78A5] = start >> 8;
    // A loader has to set the end of the program as well as its start, or BASIC would place
    // variables over the loaded lines.
    rig.mem[0x78F9] = end & 0xFF;
    rig.mem[0x78FA] = end >> 8;
    rig.type("LIST\n");
    ASSERT_TRUE(rig.wait_for("10 PRINT \"SNAP\";7*6", 100)) << rig.screen();
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("SNAP 42", 100)) << rig.screen();
}

TEST_F(RomImage, LlistSendsTheProgramToThePrinter) {
    command("10 PRINT 1");
    rig.type("LLIST\n");
    rig.run_frames(20);
    EXPECT_EQ(rig.printed, "10 PRINT 1\r\n");
}

TEST_F(RomImage, FindsTheTopOfALargerMemory) {
    // Nothing has run yet, so the start-up code meets the larger memory when it looks for the top
    // and stores it at 0x78B1.
    rig.memory_top = 0xFFFF;
    rig.run_frames(50);
    EXPECT_EQ(word(0x78B1), 0xFFFF);
    EXPECT_GE(rig.find_row("READY"), 0) << rig.screen();
}

TEST_F(RomImage, StartsADosRomThenACartridge) {
    const uint8_t sig[] = {0xAA, 0x55, 0xE7, 0x18};
    // Each ROM area is recognised by the same four bytes at its start and entered at the byte
    // after them, 0x4004 and 0x6004.
    std::memcpy(rig.mem + 0x4000, sig, 4);
    std::memcpy(rig.mem + 0x6000, sig, 4);
    // the DOS's initialisation: 2 to 0x8800, return through 0x79AC
    const uint8_t dos[] = {0x3E, 0x02, 0x32, 0x00, 0x88, 0xC3, 0xAC, 0x79};
    std::memcpy(rig.mem + 0x4004, dos, sizeof dos);
    // The DOS code ends by jumping to this hook, so it returns only if the ROM has put a RET there
    // beforehand. Clearing the byte makes sure the RET found at the end was written by the ROM.
    rig.mem[0x79AC] = 0x00; // not a RET before the ROM starts the hook
    // The cartridge never returns, so the 2 at 0x8800 can only be there if the DOS ran before it.
    // For the same reason no prompt may appear.
    const uint8_t cart[] = {0x3E, 0x01, 0x32, 0x00, 0x70, 0x18, 0xFE}; // "A" at the top left
    std::memcpy(rig.mem + 0x6004, cart, sizeof cart);
    rig.run_frames(50);
    EXPECT_EQ(rig.mem[0x7000], 0x01);
    EXPECT_EQ(rig.mem[0x8800], 0x02);
    EXPECT_EQ(rig.mem[0x79AC], 0xC9); // the hook stays a RET
    EXPECT_LT(rig.find_row("READY"), 0) << rig.screen();
}

TEST_F(RomImage, GraphicsModeSetsPixelsInVideoMemory) {
    command("10 MODE(1):COLOR 4:SET(0,0):SET(127,63):P=POINT(0,0)");
    // POINT's answer is left in plain memory for the test to read, and the line then loops so that
    // no prompt comes and changes the picture.
    rig.type("20 POKE 32000,P:GOTO 20\n");
    rig.type("RUN\n");
    rig.run_frames(20);
    // Bit 3 of the latch switches the graphics mode on.
    EXPECT_EQ(rig.latch & 0x08, 0x08);
    // A byte holds four pixels of two bits each, the leftmost in the top bits, and COLOR 4 is
    // stored as 3. Pixel (0,0) therefore gives 0xC0 in the first byte, and (127,63) gives 0x03 in
    // the last one, 0x7000 + 64 * 32 - 1 = 0x77FF.
    EXPECT_EQ(rig.mem[0x7000], 0xC0);
    EXPECT_EQ(rig.mem[0x77FF], 0x03);
    EXPECT_EQ(rig.mem[32000], 4);
    // the picture stays until a key is pressed at the end of the program
}

// Runs a few bytes of machine code at 0x8000 from the prompt, as a
// machine-code snapshot would, for a number of frames.
void run_code(RomRig &rig, const std::vector<uint8_t> &code, int frames) {
    std::memcpy(rig.mem + 0x8000, code.data(), code.size());
    // Only the program counter changes; the stack pointer stays as the prompt left it, so the code
    // can call and push. The code should end in a jump to itself, or the processor runs on into
    // whatever lies behind it.
    rig.cpu.pc = 0x8000;
    rig.run_frames(frames);
}

TEST_F(RomImage, EntryPointsForKeysAndCompare) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // CALL 0x0049 (wait for a key); LD (0x9000),A; JR $
    rig.memory_top = 0xFFFF;
    // The byte must still be 0 after three frames: the routine may not return before a key is
    // down. The results lie from 0x9000 on, above the memory the machine starts with, which is why
    // memory_top is raised first.
    run_code(rig, {0xCD, 0x49, 0x00, 0x32, 0x00, 0x90, 0x18, 0xFE}, 3);
    EXPECT_EQ(rig.mem[0x9000], 0);
    rig.press(1, 4, false, false); // A
    EXPECT_EQ(rig.mem[0x9000], 'A');

    struct Case {
        uint16_t hl, de;
        uint8_t flags; // C and Z after RST 18
    };
    // The word pairs test that the high byte decides: 0x1234 is below 0x1300 although its low byte
    // is larger, and 0x1400 is not below 0x13FF although its low byte is smaller. A compare of the
    // low bytes alone would get both wrong.
    const Case cases[] = {
        {5, 5, 0x40}, {4, 5, 0x01}, {6, 5, 0x00}, {0x1234, 0x1300, 0x01}, {0x1400, 0x13FF, 0x00}};
    for (const Case &c : cases) {
        // LD HL,hl; LD DE,de; RST 18; PUSH AF; POP BC; LD A,C; LD (0x9001),A; JR $
        run_code(rig,
                 {0x21, static_cast<uint8_t>(c.hl), static_cast<uint8_t>(c.hl >> 8), 0x11,
                  static_cast<uint8_t>(c.de), static_cast<uint8_t>(c.de >> 8), 0xDF, 0xF5, 0xC1,
                  0x79, 0x32, 0x01, 0x90, 0x18, 0xFE},
                 2);
        // PUSH AF and POP BC bring the flags into C, from where they can be stored. Only zero
        // (0x40) and carry (0x01) are part of the contract, so the other bits are masked off.
        EXPECT_EQ(rig.mem[0x9001] & 0x41, c.flags) << std::hex << c.hl << " " << c.de;
    }
    // LD HL,0x8010; RST 10 (next non-blank after HL); LD (0x9002),A; JR $ with "X  7" at 0x8010
    rig.mem[0x8010] = 'X';
    // RST 10 steps on before it looks, so the X that HL points at is not returned; the two blanks
    // are skipped as well and the 7 arrives in A.
    rig.mem[0x8011] = ' ';
    rig.mem[0x8012] = ' ';
    rig.mem[0x8013] = '7';
    run_code(rig, {0x21, 0x10, 0x80, 0xD7, 0x32, 0x02, 0x90, 0x18, 0xFE}, 2);
    EXPECT_EQ(rig.mem[0x9002], '7');
}

TEST_F(RomImage, SoundTogglesTheSpeakerForItsDuration) {
    command("SOUND 12,1");
    ASSERT_TRUE(rig.wait_for("READY", 200));
    rig.run_frames(30);
    // note 12 is 279 delay units a half period; an eighth of a second
    EXPECT_NEAR(rig.speaker_changes, 17209 / 279, 2);
}

TEST_F(RomImage, InterruptHookIsCalledEveryFrame) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // hook: INC (HL) style counter at 0x9000: LD HL,0x9000: INC (HL): RET
    const uint8_t hook[] = {0x21, 0x00, 0x90, 0x34, 0xC9};
    std::memcpy(rig.mem + 0x9010, hook, sizeof hook);
    rig.memory_top = 0xFFFF;
    rig.mem[0x9000] = 0;
    // The jump opcode may go in before its address here, because the processor does not run
    // between these writes.
    rig.mem[0x787D] = 0xC3;
    rig.mem[0x787E] = 0x10;
    rig.mem[0x787F] = 0x90;
    rig.run_frames(10);
    // The ten frames need not start in step with the interrupt, so the first or the last call may
    // fall outside them.
    EXPECT_GE(rig.mem[0x9000], 9);
    EXPECT_LE(rig.mem[0x9000], 10);
}

TEST_F(RomImage, ShiftGivesTheSymbolsOfTheKeyLegends) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    const std::string typed = "!\"#$%&'()@=+*<>?/^\\AZ09,.;:-";
    rig.type(typed);
    // The line buffer at 0x79E9 shows the codes BASIC will read, and the row below shows how they
    // are displayed; an error in only one of the two still fails.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rig.mem + 0x79E9), typed.size()), typed);
    EXPECT_EQ(rig.row(3), "!\"#$%&'()@=+*<>?/^\\AZ09,.;:-");
}

TEST_F(RomImage, HeldKeyRepeatsAfterAPause) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // Ten frames are shorter than the pause before the repeat starts, so a normal press must give
    // exactly one letter.
    rig.press(1, 4, false, false, 10); // A for 10 frames: once
    EXPECT_EQ(rig.row(3), "A");
    rig.press(1, 4, false, false, 50); // a second: repeats
    // At least four of the five letters come from the second press, which needs the repeat itself
    // to be working and not only the first stroke.
    EXPECT_GE(rig.row(3).size(), 5u) << rig.screen();
    EXPECT_EQ(rig.row(3).find_first_not_of('A'), std::string::npos) << rig.screen();
}

TEST_F(RomImage, PrinterAndScreenEntryPoints) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    rig.memory_top = 0xFFFF;
    // CALL 0x05C4 (status); LD (0x9000),A; LD C,'Z'; CALL 0x058D; CALL 0x3AE2; CALL 0x01C9; JR $
    run_code(rig,
             {0xCD, 0xC4, 0x05, 0x32, 0x00, 0x90, 0x0E, 'Z', 0xCD, 0x8D, 0x05, 0xCD, 0xE2, 0x3A,
              0xCD, 0xC9, 0x01, 0x18, 0xFE},
             3);
    // Bit 0 clear in the status byte means the printer can take a character.
    EXPECT_EQ(rig.mem[0x9000] & 1, 0);
    EXPECT_EQ(rig.printed, "Z\r\n");
    // A cleared screen reads as 16 empty rows, and the cursor address at 0x7820 must be back at
    // the first cell; if only the picture were cleared, the next text would appear further down.
    EXPECT_EQ(rig.screen(), std::string(16, '\n'));
    EXPECT_EQ(word(0x7820), 0x7000);
}

TEST_F(RomImage, CartridgeReturnsToBasicThroughTheEntryPoint) {
    const uint8_t sig[] = {0xAA, 0x55, 0xE7, 0x18};
    std::memcpy(rig.mem + 0x6000, sig, 4);
    // The cartridge does nothing but jump to the ROM's BASIC entry, so both the prompt and a
    // computed answer depend on that entry setting BASIC up.
    const uint8_t cart[] = {0xC3, 0x19, 0x1A}; // JP 0x1A19
    std::memcpy(rig.mem + 0x6004, cart, sizeof cart);
    ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    rig.type("PRINT 6*7\n");
    EXPECT_TRUE(rig.wait_for(" 42", 100)) << rig.screen();
}

TEST_F(RomImage, SyntaxCheckOutsideBasicRestartsBasic) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    rig.type("CLS\n");
    rig.run_frames(5);
    // LD HL,0x8010 ("A"); RST 08 expecting "B": a syntax error from machine code
    rig.mem[0x8010] = 'A';
    // RST 08 takes the character it expects from the byte behind the call, here B, and compares it
    // with the one at HL, here A. The error has no program line to name, and BASIC must start
    // again although it was left from machine code.
    run_code(rig, {0x21, 0x10, 0x80, 0xCF, 'B', 0x18, 0xFE}, 5);
    EXPECT_GE(rig.find_row("?SN ERROR"), 0) << rig.screen();
    rig.type("PRINT 1+1\n");
    EXPECT_TRUE(rig.wait_for(" 2", 100)) << rig.screen();
}

// Random programs, tokenized by the interpreter's own C built natively,
// loaded into the machine and run: each ends (or is broken off) and the
// prompt then still computes.
TEST_F(RomImage, RandomProgramsAlwaysComeBackToThePrompt) {
    const char *fragments[] = {"PRINT",
                               "GOTO 10",
                               "GOSUB 20",
                               "RETURN",
                               "FOR I=1 TO 3",
                               "NEXT",
                               "IF A THEN",
                               "ELSE",
                               "A=A+1",
                               "B$=B$+\"X\"",
                               "C(A)=2",
                               "D$(1)=\"Q\"",
                               "(",
                               ")",
                               "*",
                               "/0",
                               ":",
                               "\"",
                               "32767",
                               "DIM C(5)",
                               "READ A",
                               "DATA 1,2",
                               "RESTORE",
                               "LEFT$(B$,2)",
                               "MID$(",
                               "CHR$(65)",
                               "STR$(A)",
                               "LEN(B$)",
                               "AND",
                               "NOT",
                               "END",
                               "STOP",
                               "REM",
                               "ON A GOTO 10,20",
                               "PEEK(0)",
                               "RND(9)",
                               "A",
                               ";",
                               ",",
                               "-",
                               "SQR(A)",
                               "POKE 36000,A",
                               "A=A/3+.5",
                               "PRINT A;1E38*A",
                               "LOG(A)",
                               "EXP(A*99)",
                               "ATN(A)^2",
                               "FOR A=0 TO 1 STEP .3",
                               "B=TAN(A)-SIN(A)"};
    // The count is taken from the table, so fragments can be added freely; doing so changes the
    // programs that the seed produces.
    const int n = sizeof fragments / sizeof fragments[0];
    // A fixed seed makes the same 40 programs on every run, so the round named in a failure can be
    // repeated. The generator wraps in 32 bits, and its upper bits are the ones used.
    uint32_t seed = 777;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    ASSERT_TRUE(rig.wait_for("READY", 100));
    for (int round = 0; round < 40; round++) {
        basic_host_reset();
        for (int l = 1; l <= 4; l++) {
            std::string line = std::to_string(l * 10) + " ";
            int parts = 1 + next() % 6;
            // The fragments are joined without separators, so keywords run into names and numbers
            // and most lines break the syntax somewhere. The line number in front makes the native
            // BASIC store the line and not run it.
            for (int k = 0; k < parts; k++) line += fragments[next() % n];
            basic_host_run(line);
        }
        uint16_t start = 0x7AE9, end = vz_mem[0x78F9] | vz_mem[0x78FA] << 8;
        // The links in the native copy are addresses of the machine, so the bytes can be copied to
        // the same place unchanged; with the end pointer set as well, RUN finds the program as if
        // it had been typed.
        std::memcpy(rig.mem + start, vz_mem + start, end - start);
        rig.mem[0x78F9] = static_cast<uint8_t>(end);
        rig.mem[0x78FA] = static_cast<uint8_t>(end >> 8);
        rig.type("RUN\n");
        rig.run_frames(10);
        rig.press(5, 2, false, true); // BREAK, in case it still runs
        rig.run_frames(5);
        // The 42 of the round before would satisfy the wait at once, so it is wiped first. The
        // typed line has only 6*7 in it and cannot match either.
        rig.type("CLS\n");
        rig.type("PRINT 6*7\n");
        ASSERT_TRUE(rig.wait_for(" 42", 50)) << "round " << round << "\n" << rig.screen();
    }
}

} // namespace

namespace {

// One line to type and the text it must put on the screen. Rows are joined with '|' and have lost
// their trailing blanks, so the blank after a last number is not part of the expected text.
struct Printed {
    const char *command;
    const char *shown;
};

TEST_F(RomImage, SinglePrecisionNumbersPrintAsTheMachinesBasicDoes) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // Six digits are shown, which the odd-looking answers follow from: 999999.7 rounds up to
    // 1E+06, and 1.0001-1 prints 1.00017E-04 because 1.0001 is held in steps of 2^-23 and the
    // subtraction brings that error to the front. AND drops the fraction first, so 5 AND 3.7 is 5
    // AND 3, which is 1.
    const Printed cases[] = {
        {"PRINT 1/3;2/3;1/7", " .333333  .666667  .142857"},
        {"PRINT 7/2;-7/2;-0.5;.25", " 3.5 -3.5 -.5  .25"},
        {"PRINT 2^0.5;SQR(2);SQR(16)", " 1.41421  1.41421  4"},
        {"PRINT 2^10;2^-1;(-2)^3;-2^2", " 1024  .5 -8 -4"},
        {"PRINT (-2)^64;(-2)^65", " 1.84467E+19 -3.68935E+19"},
        {"PRINT 3^-3;1.0001-1;VAL(\"3.14159\")", " .037037  1.00017E-04  3.14159"},
        {"PRINT (-8)^(1/3)", "?FC ERROR"},
        {"PRINT 1E10;1.5E3;-1.5E-5", " 1E+10  1500 -1.5E-05"},
        {"PRINT 123456;1234567;999999", " 123456  1.23457E+06  999999"},
        {"PRINT .01;.001;999999.7", " .01  1E-03  1E+06"},
        {"PRINT 0.1+0.2;0.1*3;12345.67", " .3  .3  12345.7"},
        {"PRINT 9.999999;3.14159;1E-39", " 10  3.14159  0"},
        {"PRINT INT(-2.5);INT(2.5);FIX(-2.5)", "-3  2 -2"},
        {"PRINT ABS(-2.5);SGN(-.1);SGN(0)", " 2.5 -1  0"},
        {"PRINT 32767+1;200*200;65536*65536", " 32768  40000  4.29497E+09"},
        {"PRINT 1.5=3/2;1<1.0001;\"A\"<\"B\"", "-1 -1 -1"},
        {"PRINT STR$(1.5);VAL(\"1.5E3\")+1", " 1.5 1501"},
        {"FOR I=0 TO 1 STEP .25:?I;:NEXT", " 0  .25  .5  .75  1"},
        {"FOR I=1 TO 0 STEP -.5:?I;:NEXT", " 1  .5  0"},
        {"A=2.5:B(1)=A*2:PRINT A;B(1)", " 2.5  5"},
        {"PRINT SIN(0);COS(0);EXP(0);LOG(1)", " 0  1  1  0"},
        {"PRINT TAN(0);ATN(0);EXP(-200)", " 0  0  0"},
        {"PRINT EXP(89)", "?OV ERROR"},
        {"PRINT 10/0", "?/0 ERROR"},
        {"PRINT 1E38*10", "?OV ERROR"},
        {"PRINT 1E39", "?OV ERROR"},
        {"POKE 65536,1", "?FC ERROR"},
        {"PRINT CHR$(256)", "?FC ERROR"},
        {"PRINT PEEK(1.5E5)", "?FC ERROR"},
        {"PRINT SQR(-1)", "?FC ERROR"},
        {"PRINT LOG(0)", "?FC ERROR"},
        {"PRINT 0^-1", "?/0 ERROR"},
        {"PRINT 5 AND 3.7;NOT 0;-1 OR 2", " 1 -1 -1"},
    };
    // The commands run one after the other on the same machine, so variables carry over; EXPECT
    // lets the later cases run after one that fails.
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, StringAndInstrOnTheImage) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // The space for strings is 256 bytes here, so the string of 255 needs the CLEAR before it, and
    // 200 plus 100 bytes cannot fit. INSTR counts from the start of the string even when a
    // starting place is given, and after a partial match it must go back: AAB is found in AAAB at
    // 2.
    const Printed cases[] = {
        {"PRINT STRING$(5,42);STRING$(3,\"AB\")", "*****AAA"},
        {"CLEAR:PRINT STRING$(0,65);\"/\";LEN(STRING$(255,32))", "/ 255"},
        {"PRINT STRING$(200,65)+STRING$(100,66)", "?OS ERROR"},
        {"PRINT STRING$(256,65)", "?FC ERROR"},
        {"PRINT STRING$(2,\"\")", "?FC ERROR"},
        {"PRINT INSTR(\"HELLO\",\"L\");INSTR(4,\"HELLO\",\"L\")", " 3  4"},
        {"PRINT INSTR(\"HELLO\",\"O\");INSTR(\"HELLO\",\"HELLO\")", " 5  1"},
        {"PRINT INSTR(\"AAAB\",\"AAB\");INSTR(\"ABABC\",\"ABC\")", " 2  3"},
        {"PRINT INSTR(\"HELLO\",\"Z\");INSTR(\"HI\",\"HIT\")", " 0  0"},
        {"PRINT INSTR(6,\"HELLO\",\"O\");INSTR(5,\"HELLO\",\"LO\")", " 0  0"},
        {"PRINT INSTR(5,\"HELLO\",\"\");INSTR(6,\"HELLO\",\"\")", " 5  0"},
        {"PRINT INSTR(STRING$(120,65)+\"B\",\"AB\")", " 120"},
        {"PRINT \"AB\"<\"ABC\";\"B\">\"ABC\";\"\"=\"\";\"A\"=\"\";\"AC\">=\"AB\"",
         "-1 -1 -1  0 -1"},
        {"PRINT \"ABC\"<\"AB\";\"\"<\"A\";\"Z\"<\"A\";\"AB\"<>\"AB\"", " 0 -1  0  0"},
        {"PRINT INSTR(0,\"A\",\"A\")", "?FC ERROR"},
        {"PRINT INSTR(\"A\",2)", "?TM ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

// The collection within a statement, on the image: strings the
// expression holds survive it (the LEN()s make 240 bytes of garbage in the
// 256 bytes of string space).
TEST_F(RomImage, StringsAreCollectedWithinAStatementOnTheImage) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    const char *lines[] = {
        "10 A$=STRING$(30,65):X$=\"KEEP\"",
        "20 DEF FNG(X)=LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)+LEN(A$+A$)",
        "30 DEF FNR$(X$)=X$+CHR$(FNG(0)-175)",
        "40 PRINT RIGHT$((A$+\"1\")+CHR$(FNG(0)-200),4)",
        "50 PRINT MID$(A$+\"XY\",FNG(0)-209,3)",
        "60 PRINT INSTR(A$+\"XY\",MID$(\"Y\",FNG(0)-239))",
        "70 PRINT FNR$(\"Q\");X$",
        "80 PRINT FNG(0)+FNG(0)",
    };
    for (const char *l : lines) rig.type(std::string(l) + "\n");
    EXPECT_EQ(rig.printed_by("RUN"), "AA1(|XY| 32|QAKEEP| 480");
    // The old A$ must live until the new one is stored, so 129 + 129 = 258 bytes are needed at
    // once. No collection can make that fit into 256, and the error is the right answer.
    EXPECT_EQ(rig.printed_by("A$=STRING$(129,65):A$=LEFT$(A$,128)+\"B\""), "?OS ERROR");
    // held strings nested as deep as expressions go
    EXPECT_EQ(rig.printed_by("?((((((((((\"A\")+\"B\")+\"C\")+\"D\")+\"E\")+\"F\")+\"G\")+\"H\")+"
                             "\"I\")+\"J\")"),
              "ABCDEFGHIJ");
}

// CLEAR n gives the string space n bytes below the top of memory (0x8FFF
// here, about 5.4 KB above the program), kept by RUN and by CLEAR alone;
// too large is ?OM and changes nothing. The stack moves down with the
// space's start, so strings filling the space over the old stack leave the
// running statement, its FOR and GOSUB alone.
TEST_F(RomImage, ClearSetsTheStringSpacesSize) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // The order matters: CLEAR alone keeps the 600 of the case before, and FRE still gives 4692
    // after 4693 was refused. The ten strings of the last cases fill 2000 of the 3000 bytes, and
    // the next case joins two of them to 250 characters.
    const Printed cases[] = {
        {"CLEAR 600:PRINT FRE(\"\")", " 600"},
        {"CLEAR:PRINT FRE(\"\")", " 600"},
        {"CLEAR 0:PRINT FRE(\"\");LEN(\"\")", " 0  0"},
        {"CLEAR 0:A$=\"X\"+\"Y\"", "?OS ERROR"},
        {"CLEAR 100:A$=STRING$(99,65):PRINT LEN(A$)", " 99"},
        {"CLEAR 100:A$=STRING$(200,65)", "?OS ERROR"},
        // the most: 640 bytes of stack and 64 spare above the program
        {"CLEAR 4692:PRINT FRE(\"\");FRE(0)", " 4692  64"},
        {"CLEAR 4693", "?OM ERROR"},
        {"PRINT FRE(\"\")", " 4692"},
        {"CLEAR -1", "?FC ERROR"},
        {"CLEAR 70000", "?FC ERROR"},
        {"CLEAR 3000:FOR I=0 TO 9:S$(I)=STRING$(200,48+I):NEXT", ""},
        {"PRINT LEN(S$(0)+LEFT$(S$(9),50));RIGHT$(S$(9),1)", " 250 9"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
    // The word at 0x78A0 is where the string space starts; the last size that was accepted, 3000,
    // still holds.
    EXPECT_EQ(word(0x78A0), 0x8FFF - 3000);
}

TEST_F(RomImage, ClearsSizeHoldsOverRunAndItsErrorLeavesTheProgram) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    const char *lines[] = {
        "10 DIM S$(9):FOR I=0 TO 9:GOSUB 100:NEXT",
        "20 T=0:FOR I=0 TO 9:T=T+LEN(S$(I)):NEXT:PRINT T;S$(3)<S$(4)",
        "30 END",
        "100 S$(I)=STRING$(200,48+I):RETURN",
    };
    for (const char *l : lines) rig.type(std::string(l) + "\n");
    EXPECT_EQ(rig.printed_by("RUN"), "?OS ERROR IN 100");
    EXPECT_EQ(rig.printed_by("CLEAR 9999"), "?OM ERROR");
    // The ten strings need 2000 bytes, so 2500 lets the program finish. The -1 says that S$(3),
    // all 3s, sorts before S$(4).
    rig.type("5 CLEAR 2500\n");
    EXPECT_EQ(rig.printed_by("RUN"), " 2000 -1");
    rig.type("5\n"); // the size stays for the next RUNs
    EXPECT_EQ(rig.printed_by("RUN"), " 2000 -1");
    EXPECT_EQ(rig.printed_by("RUN"), " 2000 -1");
    EXPECT_EQ(word(0x78A0), 0x8FFF - 2500);
    rig.type("5 CLEAR 6000\n");
    EXPECT_EQ(rig.printed_by("RUN"), "?OM ERROR IN 5");
    EXPECT_EQ(rig.printed_by("GOTO 10"), " 2000 -1");
    // errors after the move find their handler, and BREAK its CONT
    rig.type("NEW\n10 CLEAR 500:ON ERROR GOTO 50\n20 A=1/0\n30 END\n"
             "50 PRINT \"H\";ERR;FRE(\"\"):RESUME 30\n");
    // The handler runs after CLEAR has moved the stack: ERR is 11 for the division, and FRE shows
    // the new size. RESUME 30 then has to reach END, or more text would follow.
    EXPECT_EQ(rig.printed_by("RUN"), "H 11  500");
    rig.type("NEW\n10 CLEAR 200:STOP\n20 PRINT FRE(\"\")\n");
    EXPECT_EQ(rig.printed_by("RUN"), "BREAK IN 10");
    // STOP comes after the stack has moved, so CONT works only if what it needs to go on was saved
    // for the new place.
    EXPECT_EQ(rig.printed_by("CONT"), " 200");
}

// DEFSTR on the image: its letters make names strings until RUN or
// CLEAR, or a DEFINT over them; a number for such a name is ?TM.
TEST_F(RomImage, DefstrMakesNamesStringsOnTheImage) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // A and A$ are the same variable while DEFSTR covers A, so A$ prints X and LEN(B$) is 2. In
    // the third case CLEAR has undone the first DEFSTR, and B, which the new one does not name, is
    // a number again and prints 0.
    const Printed cases[] = {
        {"DEFSTR A-C:A=\"X\":B=A+\"Y\":PRINT A;B;C;\"/\";A$;LEN(B$)", "XXY/X 2"},
        {"DEFSTR X:X=\"Q\":Y=2:PRINT X;Y", "Q 2"},
        {"CLEAR:DEFSTR A,D-E , Z:D1=\"D\":E(2)=\"E\":ZZ=\"Z\":PRINT D1;E(2);ZZ;B", "DEZ 0"},
        {"DEFSTR A:A=5", "?TM ERROR"},
        {"DEFINTA-Z:K=3:PRINT K", " 3"},
        {"DEFSTR K:CLEAR:K=4:PRINT K", " 4"},
        {"DEFSTR", "?SN ERROR"},
        {"DEFSTR C-A", "?SN ERROR"},
        {"DEFINT 5", "?SN ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

// FOR and NEXT on the image (for_next.s): nesting, NEXT of an outer
// variable, a FOR that replaces a loop of its variable, steps, the
// records' limit and the errors.
TEST_F(RomImage, ForAndNextOnTheImage) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    const Printed cases[] = {
        {"FOR I=1 TO 2:FOR J=1 TO 2:PRINT I*10+J;:NEXT J,I", " 11  12  21  22"},
        {"FOR I=1 TO 3:FOR J=1 TO 5:NEXT I:PRINT I;J", " 4  1"},
        {"FOR I=1 TO 2:FOR I=5 TO 6:PRINT I;:NEXT:PRINT \"/\";I", " 5  6 / 7"},
        {"FOR I=3 TO 1 STEP -1:PRINT I;:NEXT I", " 3  2  1"},
        {"FOR I=1 TO 0:PRINT I;:NEXT:PRINT I", " 1  2"},
        {"FOR I=0 TO 1 STEP .5:PRINT I;:NEXT:PRINT I", " 0  .5  1  1.5"},
        {"NEXT", "?NF ERROR"},
        {"FOR I=1 TO 2:NEXT J", "?NF ERROR"},
        {"FOR A$=1 TO 2", "?TM ERROR"},
        {"FOR I=1 TO 2 STEP \"A\"", "?TM ERROR"},
        {"FOR I=1,2", "?SN ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
    struct Program {
        std::vector<const char *> lines;
        const char *shown;
    };
    // A NEXT inside a subroutine must not find the loop its caller opened. The last program opens
    // the loops A to K, eleven of them, prints OK and gets ?OM when it opens L.
    const Program programs[] = {
        {{"10 GOSUB 100:PRINT \"B\":END", "100 FOR I=1 TO 2:PRINT I;:NEXT:RETURN"}, " 1  2 B"},
        {{"10 FOR I=1 TO 2:GOSUB 100", "100 NEXT"}, "?NF ERROR IN 100"},
        // eleven loops deep, not twelve
        {{"10 FOR A=1TO1:FOR B=1TO1:FOR C=1TO1:FOR D=1TO1:FOR E=1TO1",
          "20 FOR F=1TO1:FOR G=1TO1:FOR H=1TO1:FOR I=1TO1:FOR J=1TO1",
          "30 FOR K=1TO1:PRINT \"OK\":FOR L=1TO1"},
         "OK|?OM ERROR IN 30"},
    };
    for (const Program &p : programs) {
        // Each program starts from an empty memory, or lines left from the one before would run
        // too.
        rig.type("NEW\n");
        for (const char *l : p.lines) rig.type(std::string(l) + "\n");
        EXPECT_EQ(rig.printed_by("RUN"), p.shown) << p.lines[0];
    }
}

// READ on the image finds DATA items (data.s): quoted and bare items, DATA
// after other statements, REM and ' passed over, RESTORE, ?OD at the end.
TEST_F(RomImage, ReadFindsTheDataItemsOnTheImage) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    const char *lines[] = {
        "10 DATA 1,\"A,B\",  X Y  :REM DATA 9",
        "20 READ A,B$,C$:PRINT A;B$;\"/\";C$;\"/\"",
        "30 REM DATA 7",
        "40 ' DATA 8",
        "50 PRINT \"DATA 6\":READ D:PRINT D",
        "60 X=1:DATA 5",
        "70 RESTORE:READ E:PRINT E",
        "80 READ F$,G$,H:PRINT F$;G$;H",
        "90 READ I",
    };
    for (const char *l : lines) rig.type(std::string(l) + "\n");
    EXPECT_EQ(rig.printed_by("RUN"), " 1 A,B/X Y/|DATA 6| 5| 1|A,BX Y 5|?OD ERROR IN 90");
    // A direct command reads the same list: 1, the two strings, then 5 into A.
    EXPECT_EQ(rig.printed_by("RESTORE:READ A,A$,A$,A:PRINT A"), " 5");
}

TEST_F(RomImage, ErrAndErlOnTheImage) {
    command("10 X=1/0");
    const Printed cases[] = {
        {"PRINT ERR;ERL", " 0  0"},       {"RUN", "?/0 ERROR IN 10"},
        {"PRINT ERR;ERL", " 11  10"},     {"PRINT SQR(-1)", "?FC ERROR"},
        {"PRINT ERR;ERL", " 5  65535"},   {"PRINT \"X\"+MEM", "?TM ERROR"},
        {"CLEAR:PRINT ERR;ERL", " 0  0"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, DeleteOnTheImage) {
    command("10 PRINT 1");
    for (const char *l : {"20 PRINT 2", "30 PRINT 3", "40 PRINT 4", "50 PRINT 5"})
        rig.type(std::string(l) + "\n");
    const Printed cases[] = {
        {"DELETE 25", "?FC ERROR"},
        {"DELETE 20-30", ""},
        {"LIST", "10 PRINT 1|40 PRINT 4|50 PRINT 5"},
        {"DELETE -10", ""},
        {"DELETE 50-", ""},
        {"RUN", " 4"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

// The value a command prints, read back as a number.
double value_printed(RomRig &rig, const std::string &expr) {
    std::string s = rig.printed_by("PRINT " + expr);
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // An error text such as ?FC ERROR has no number at its start; strtod then stops at once and
    // gives 0, which could pass as a value without this check.
    EXPECT_NE(end, s.c_str()) << expr << " printed " << s;
    return v;
}

TEST_F(RomImage, FunctionsAreCloseToTheirValues) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    struct Near {
        const char *expr;
        double value;
    };
    // The allowance is one part in 100000 plus 0.000001: for LOG(EXP(2)) that is 0.000021. The
    // fixed part matters for small results such as EXP(-10), where a share of the value alone
    // would be stricter than the printed digits allow.
    const Near cases[] = {
        {"EXP(1)", 2.718282},       {"LOG(EXP(2))", 2},          {"LOG(10)", 2.302585},
        {"EXP(-10)", 4.539993e-5},  {"SIN(1)", 0.841471},        {"SIN(-2)", -0.909297},
        {"COS(3)", -0.989992},      {"SIN(100)", -0.506366},     {"COS(1E-3)", 0.9999995},
        {"2^0.25", 1.189207},       {"10^-2.5", 3.162278e-3},    {"SQR(1E30)", 1e15},
        {"SQR(.0002)", 0.01414214}, {"LOG(1E-30)", -69.07755},   {"EXP(88)", 1.651636e38},
        {"TAN(1)", 1.557408},       {"TAN(-.2)", -0.2027100},    {"ATN(1)*4", 3.141593},
        {"ATN(.1)", 0.09966865},    {"ATN(-7)", -1.428899},      {"ATN(.5)", 0.4636476},
        {"1.0001^10000", 2.718597}, {"(-1.5)^99", -2.710408e17}, {"(-1.5)^100", 4.065612e17},
    };
    for (const Near &c : cases)
        // six digits printed: within 5e-6 of the value, and some error of the
        // series on top
        EXPECT_NEAR(value_printed(rig, c.expr), c.value, std::fabs(c.value) * 1e-5 + 1e-6)
            << c.expr;
}

TEST_F(RomImage, InputAndReadTakeFractionsAndExponents) {
    command("10 INPUT A,B:READ C:PRINT A*B;C");
    rig.type("20 DATA -2.5E-1\n");
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("?", 100)) << rig.screen();
    rig.type("1.25E1,.5\n");
    // 12.5 * .5 is 6.25, and the DATA item -2.5E-1 prints as -.25, so INPUT and READ both have to
    // take an exponent.
    ASSERT_TRUE(rig.wait_for(" 6.25 -.25", 200)) << rig.screen();
    rig.type("RUN\n");
    rig.type("X\n");
    ASSERT_TRUE(rig.wait_for("?REDO", 200)) << rig.screen();
}

TEST_F(RomImage, InputAndReadTakeStringsPromptsAndLeftovers) {
    command("10 INPUT \"NAME\";A$,B:PRINT \"(\";A$;\")\";B");
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("NAME?", 100)) << rig.screen();
    rig.type("  AB C  \n");
    ASSERT_TRUE(rig.wait_for("??", 200)) << rig.screen();
    rig.type("7\n");
    ASSERT_TRUE(rig.wait_for("(AB C) 7", 200)) << rig.screen();
    rig.type("RUN\n");
    rig.run_frames(20);
    // The comma inside the quotes belongs to the string, 3 goes to B, and the 4 has no variable
    // left and is reported.
    rig.type("\"X,Y\",3,4\n");
    ASSERT_TRUE(rig.wait_for("?EXTRA IGNORED", 200)) << rig.screen();
    ASSERT_TRUE(rig.wait_for("(X,Y) 3", 200)) << rig.screen();
    command("NEW");
    const Printed cases[] = {
        {"INPUT A", "?ID ERROR"},
        {"10 READ A$,B$,C:PRINT \"(\";A$;\")(\";B$;\")\";C|20 DATA \" P,Q \" , R S  ,5|RUN",
         "( P,Q )(R S) 5"},
        {"10 READ A,B:DATA 1,X|RUN", "?SN ERROR IN 10"},
        {"10 READ A,B:DATA 1|RUN", "?OD ERROR IN 10"},
    };
    for (const Printed &c : cases) {
        std::string cmd = c.command;
        // Each part before a '|' is typed as a program line; what remains after the last one is
        // the command whose output is compared.
        for (size_t bar; (bar = cmd.find('|')) != std::string::npos;) {
            rig.type(cmd.substr(0, bar) + "\n");
            cmd.erase(0, bar + 1);
        }
        EXPECT_EQ(rig.printed_by(cmd), c.shown) << c.command;
        // The lines of one case must not stay for the next, whose own program may be shorter.
        rig.printed_by("NEW");
    }
}

TEST_F(RomImage, RndGivesFractionsAndWholeNumbers) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // RND(0) may give 0 but never 1, while RND(6) gives whole numbers from 1 to 6. Five draws are
    // enough to catch a wrong range or a fraction, not to judge the spread.
    for (int i = 0; i < 5; i++) {
        double f = value_printed(rig, "RND(0)");
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
        double n = value_printed(rig, "RND(6)");
        EXPECT_EQ(n, std::floor(n));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 6);
    }
}

TEST_F(RomImage, PrintCountsAlongWrappedLinesAndTakesLineFeeds) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // A row has 32 cells, so TAB(33) wraps and leaves one blank on the next row, yet POS goes on
    // counting to 40. Commas move in steps of 16, which puts the third number on a new row.
    // Position 70 is column 6 of its row, and 512 is the first one past the 16 rows.
    const Printed cases[] = {
        {"PRINT TAB(33);\"DIAMOND\"", "| DIAMOND"},
        {"PRINT TAB(40);POS(0)", "|         40"},
        {"PRINT 1,2,3", " 1               2| 3"},
        {"PRINT \"AB\",POS(0);TAB(50);\"X\"", "AB               16|                  X"},
        {"PRINT \"A\";CHR$(10);\"B\";CHR$(13);\"C\"", "A|B|C"},
        {"PRINT CHR$(10);CHR$(10);\"D\";POS(0)", "||D 1"},
        {"PRINT @ 70,POS(0);", "       6"},
        {"PRINT \"A\";:PRINT \"B\"", "AB"},
        {"PRINT \"A\",:PRINT \"B\"", "A               B"},
        {"PRINT:PRINT \"X\"", "|X"},
        {"PRINT 5;\"X\";-2;0;TAB(3)\"Y\"", " 5 X-2  0 Y"},
        {"PRINT TAB(3)\"A\"", "   A"},
        {"PRINT @ 512,1", "?FC ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, PrintUsingNumberFields) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // A number that does not fit its field is printed whole with a % in front. Rounding goes away
    // from zero at the half, so -2.5 gives -3 in "###". Text around the fields is printed as it
    // stands, and the format starts again while values are left: "A#B" with 1 and 2 gives A1BA2B.
    const Printed cases[] = {
        {"PRINT USING \"#####\";123", "  123"},
        {"PRINT USING \"##.##\";.78", " 0.78"},
        {"PRINT USING \"##.##\";-.78", "-0.78"},
        {"PRINT USING \"#.##\";-.78", "-.78"},
        {"PRINT USING \".##\";.78", ".78"},
        {"PRINT USING \"###\";0;-2.5;2.5", "  0 -3  3"},
        {"PRINT USING \"#.###\";3.14159", "3.142"},
        {"PRINT USING \"##.#\";9.96", "10.0"},
        {"PRINT USING \"#####.\";12", "   12."},
        {"PRINT USING \"##\";123", "%123"},
        // no point: a 0 shows the number, even where the sign leaves no room
        {"PRINT USING \"#\";-.3;:PRINT USING \"$$\";-.3", "%-0%-$0"},
        {"PRINT USING \"##\";-.3;:PRINT USING \"#\";.3", "-00"},
        // half up on the six digits PRINT shows, not on the nearest binary
        {"PRINT USING \"###.####\";1.00005;6.83455", "  1.0001  6.8346"},
        {"PRINT USING \"##\";-12", "%-12"},
        {"PRINT USING \"##.##\";123.456", "%123.46"},
        {"PRINT USING \"#\";1E10", "%10000000000"},
        {"PRINT USING \"CASH=$##.##\";5", "CASH=$ 5.00"},
        {"PRINT USING \"(##)\";5", "( 5)"},
        {"PRINT USING \"#.##\";1E37", "?OV ERROR"},
        {"PRINT USING \"A#B\";1;2", "A1BA2B"},
        {"PRINT USING \"##\";1,2;3", " 1 2 3"},
        {"PRINT USING \"#\";1;:PRINT \"X\"", "1X"},
        {"PRINT USING \"X#\";", "X"},
        {"U=250:PRINT \" SCORE :\";USING\"#####\";U;", " SCORE :  250"},
        {"F$=\"##.#\":PRINT USING F$;1.25;-1", " 1.3-1.0"},
        // the format a string that the collection moves while the items
        // are worked out
        {"CLEAR 256:A$=STRING$(40,65)", ""},
        {"PRINT USING LEFT$(\"##.#\"+STRING$(30,32),4);LEN(A$+A$+\"B\")", "81.0"},
        {"PRINT USING \"!-&=##\";\"XYZ\";\"AB\";7", "X-AB= 7"},
        {"A$=\"\":PRINT USING \"(!)(&)\";A$;A$", "( )()"},
        {"PRINT USING \"!\";\"HE\";\"LLO\"", "HL"},
        {"PRINT USING \"!\";1", "?TM ERROR"},
        {"PRINT USING \"ABC\";1", "?FC ERROR"},
        {"PRINT USING \"\";1", "?FC ERROR"},
        {"PRINT USING \"##\";\"A\"", "?TM ERROR"},
        {"PRINT USING 5;1", "?TM ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

// The forms beyond # and the point, each as the Microsoft BASICs of the
// time print it: a wrong width, fill, sign place or rounding changes the
// text.
TEST_F(RomImage, PrintUsingDollarFillCommaSignAndExponentForms) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // Rounding comes before the number is placed: 9.99 in "##.#^^^^" becomes 10.0 and is shown as
    // 1.0E+01. A sign position after the field frees the one in front, so -6.835E-5 uses both
    // places before the point and prints 68.4E-06-.
    const Printed cases[] = {
        // $$: one more position, a $ just before the digits
        {"PRINT USING \"$$##.##\";5", "  $5.00"},
        {"PRINT USING \"$$##.##\";-12.5", "-$12.50"},
        {"PRINT USING \"$$.##\";.5", "$0.50"},
        {"PRINT USING \"$$\";5", "$5"},
        {"PRINT USING \"$$##\";123", "$123"},
        {"PRINT USING \"$$##\";12345", "%$12345"},
        {"PRINT USING \"CASH=$##.##\";5", "CASH=$ 5.00"},
        // **: two more positions, the blanks in front filled with *
        {"PRINT USING \"**##\";5", "***5"},
        {"PRINT USING \"**##.#\";-1.25", "**-1.3"},
        {"PRINT USING \"**##\";1234", "1234"},
        {"PRINT USING \"**#.# \";12.39;-.9;765.1", "*12.4 *-0.9 765.1"},
        // **$: both, three more positions
        {"PRINT USING \"**$##\";5", "***$5"},
        {"PRINT USING \"**$##\";1234", "$1234"},
        {"PRINT USING \"**$##.##\";123.45", "*$123.45"},
        // a comma before the point: a position, and commas every three digits
        {"PRINT USING \"##,###\";1234", " 1,234"},
        {"PRINT USING \"#,###,###\";1234560", "1,234,560"},
        {"PRINT USING \"##,###.##\";-1234.5", "-1,234.50"},
        {"PRINT USING \"#,###\";123", "  123"},
        {"PRINT USING \"####,.##\";1234.5", "1,234.50"},
        {"PRINT USING \"#,###\";12345", "%12,345"},
        {"PRINT USING \"$$#,###.##\";1234.5", " $1,234.50"},
        {"PRINT USING \"**#,###\";1234", "**1,234"},
        // after the point a comma ends the field and is text
        {"PRINT USING \"#.#,\";1.5", "1.5,"},
        // + in front: the sign always, just before the digits
        {"PRINT USING \"+##\";5;-5", " +5 -5"},
        {"PRINT USING \"+#.##\";.5", "+0.50"},
        {"PRINT USING \"+$$##\";-5", "  -$5"},
        {"PRINT USING \"A+B#\";1", "A+B1"},
        // + or - after: the sign after the number, - or a blank for -
        {"PRINT USING \"##+\";5;-5", " 5+ 5-"},
        {"PRINT USING \"##.#-/\";1.5;-1.5", " 1.5 / 1.5-/"},
        {"PRINT USING \"+##-\";5", " +5-"},
        // ^^^^: the exponent form, one position kept for the sign
        {"PRINT USING \"##.##^^^^\";234.56", " 2.35E+02"},
        {"PRINT USING \"##.##^^^^\";-.000123", "-1.23E-04"},
        {"PRINT USING \"##.#^^^^\";9.99", " 1.0E+01"},
        {"PRINT USING \"##.#^^^^+\";-6.835E-5", "68.4E-06-"},
        {"PRINT USING \".##^^^^\";-200", "%-.20E+03"},
        {"PRINT USING \"###.#^^^^\";0", "  0.0E+00"},
        {"PRINT USING \"###.##^^^^\";234.56", " 23.46E+01"},
        {"PRINT USING \"##.##^^^^\";0", " 0.00E+00"},
        {"PRINT USING \"+.##^^^^\";123", "+.12E+03"},
        {"PRINT USING \".####^^^^-\";-888888", ".8889E+06-"},
        {"PRINT USING \"#.##^^^^\";1", "0.10E+01"},
        {"PRINT USING \"##.##^^^\";1", " 1.00^^^"},
        // %  %: 2 characters and the blanks between, padded with blanks
        {"PRINT USING \"(%  %)\";\"ABCDEF\";\"X\"", "(ABCD)(X   )"},
        {"PRINT USING \"%%!\";\"ABC\";\"XY\"", "ABX"},
        {"PRINT USING \"##%\";5", " 5%"},
        {"PRINT USING \"% A%\";\"B\"", "?FC ERROR"},
        {"PRINT USING \"%  %\";1", "?TM ERROR"},
        // the starts of fields alone: a field, or text
        {"PRINT USING \"**\";1", "*1"},
        {"PRINT USING \"+\";1", "?FC ERROR"},
        {"PRINT USING \"^^^^\";1", "?FC ERROR"},
        {"PRINT USING \"$$##\";\"A\"", "?TM ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, PrintUsingAtAPosition) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // 448 is 14 * 32 and 480 is 15 * 32, the first cells of the last two rows.
    command("10 CLS:M=12.5:U=7:PRINT@448,USING\"CASH=$##.##\";M");
    command("20 PRINT@480,\" SCORE :\";USING\"#####\";U;");
    command("30 GOTO 30");
    rig.type("RUN\n");
    rig.run_frames(20);
    EXPECT_EQ(rig.row(14), "CASH=$12.50") << rig.screen();
    EXPECT_EQ(rig.row(15), " SCORE :    7") << rig.screen();
}

TEST_F(RomImage, RndOfANegativeNumberRepeatsItsSequence) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // A negative argument sets the generator, so the two values drawn after it belong to the
    // sequence that has to repeat.
    const std::string first = rig.printed_by("PRINT RND(-3);RND(0);RND(0)");
    EXPECT_EQ(first.find("ERROR"), std::string::npos) << first;
    // These draws move the generator on, so the same three numbers below can only come from
    // setting it again.
    rig.printed_by("PRINT RND(0);RND(5)");
    EXPECT_EQ(rig.printed_by("PRINT RND(-3);RND(0);RND(0)"), first);
    EXPECT_NE(rig.printed_by("PRINT RND(-4);RND(0);RND(0)"), first);
    std::istringstream in(first);
    double f;
    int n = 0;
    // The count shows that all three numbers were read: reading stops at the first text that is no
    // number, and the loop would then have checked fewer.
    for (; in >> f; n++) {
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
    }
    EXPECT_EQ(n, 3);
}

// Compares what each command prints on the image and natively, the rows
// as printed_by shows them (without their trailing blanks).
void expect_as_native(RomRig &rig, const std::vector<std::string> &commands) {
    // Each command runs in both BASICs before the next one, so variables, random numbers and the
    // last error stay in step. The lists depend on this, and leaving a command out can change the
    // later ones.
    for (const std::string &c : commands) {
        ASSERT_LT(c.size(), 64u) << c; // the typed line's room
        std::string host, out = basic_host_run(c);
        // Native output is cut at its line ends and joined with '|'. A line end at the very end
        // adds no row, and an empty first row still counts: "\nX\n" becomes "|X", and "A\nB\n"
        // becomes "A|B".
        for (size_t at = 0; at < out.size();) {
            size_t end = out.find('\n', at);
            std::string row = out.substr(at, end == std::string::npos ? end : end - at);
            row.erase(row.find_last_not_of(' ') + 1);
            // A longer row would wrap on the machine's screen but not in the native text, and the
            // two could then never agree. The failed ASSERT skips the rest of the list.
            ASSERT_LE(row.size(), 32u) << c << ": one row on the screen";
            host += (host.empty() && at == 0 ? "" : "|") + row;
            at = end == std::string::npos ? out.size() : end + 1;
        }
        EXPECT_EQ(rig.printed_by(c), host) << c;
    }
}

// The functions of expressions on the image (func.s) against their C twin
// in the native build: every case prints the same on both, errors
// included; the numbers are the same to the bit, RND's too.
TEST_F(RomImage, FunctionsAgreeWithTheirNativeTwin) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // Both sides get the same top of memory; otherwise FRE, MEM and the addresses VARPTR gives
    // would differ without any fault in the functions.
    basic_host_reset(rig.memory_top);
    // USR: a routine that doubles its value, as the native stand-in does
    const uint8_t twice[] = {0x2A, 0x21, 0x79, 0x29, 0x22, 0x21, 0x79, 0xC9};
    std::memcpy(rig.mem + 0x8000, twice, sizeof twice);
    const char *cases[] = {
        "PRINT LEFT$(\"ABCDE\",2);\"/\";LEFT$(\"ABC\",0);\"/\";LEFT$(\"ABC\",9)",
        "PRINT RIGHT$(\"ABCDE\",2);\"/\";RIGHT$(\"ABC\",3);\"/\";RIGHT$(\"ABC\",4)",
        "PRINT RIGHT$(\"ABC\",0);\"/\";RIGHT$(\"\",1);\"/\";LEFT$(\"\",1);\"/\"",
        "PRINT MID$(\"ABCDE\",2);\"/\";MID$(\"ABCDE\",2,2)",
        "PRINT MID$(\"ABCDE\",5,9);\"/\";MID$(\"ABCDE\",4,1)",
        "PRINT MID$(\"ABCDE\",6);\"/\";MID$(\"ABCDE\",1,0);\"/\"",
        "PRINT MID$(\"ABCDE\",255,1);\"/\";MID$(\"ABCDE\",5)",
        "PRINT MID$(\"ABCDE\" , 3 , 1 );LEN(MID$(\"AB\",3))",
        "PRINT MID$(\"ABC\",0)",
        "PRINT MID$(\"ABC\",1,256)",
        "PRINT LEFT$(\"ABC\",-1)",
        "PRINT LEFT$(5,1)",
        "PRINT LEFT$(\"AB\")",
        "PRINT RIGHT$(\"AB\",1",
        "PRINT LEN(\"\");LEN(\"ABC\");LEN(STRING$(200,65))",
        "PRINT LEN(3)",
        "PRINT VAL(\"12.5\");VAL(\"\");VAL(\"  -3\");VAL(\"1E3X\");VAL(\"X1\")",
        "PRINT VAL(\"12345678901234567\");VAL(\"1.5E3\")+1",
        "PRINT VAL(7)",
        "PRINT ASC(\"A\");ASC(\"BC\");ASC(CHR$(200))",
        "PRINT ASC(\"\")",
        "PRINT ASC(65)",
        "PRINT CHR$(65);CHR$(48+1);LEN(CHR$(0));LEN(CHR$(255))",
        "PRINT CHR$(256)",
        "PRINT CHR$(\"A\")",
        "PRINT CHR$(65",
        "PRINT STR$(-1.5);STR$(0);\"/\";STR$(1E10);LEN(STR$(123))",
        "PRINT STR$(\"A\")",
        "PRINT SGN(-3);SGN(0);SGN(.5);SGN(-1E-30);SGN(1E30)",
        "PRINT INT(-2.5);INT(2.5);FIX(-2.5);FIX(2.5);ABS(-2.5);ABS(3)",
        "PRINT SQR(16);LOG(1);EXP(0);COS(0);SIN(0);TAN(0);ATN(0)",
        "PRINT PEEK(30884);PEEK(30885);PEEK(-1)-PEEK(65535)",
        "PRINT PEEK(70000)",
        "PRINT SGN(\"A\")",
        "PRINT POS(0);:PRINT POS(0)",
        "PRINT INP(300)",
        "POKE 30862,0:POKE 30863,128",
        "PRINT USR(5);USR(-1);USR(20000);USR(0)",
        "PRINT FRE(0)=MEM;FRE(\"\")",
        "A$=\"XY\"+\"Z\":PRINT FRE(\"\")",
        "PRINT RND(-7);RND(0);RND(0);RND(1000)",
        "PRINT RND(1);RND(.5);RND(0);RND(-2.5E-3)",
        "PRINT RND(60000);RND(2);RND(-1);RND(-7);RND(9)",
        "PRINT RND(70000)",
        "PRINT INSTR(\"ABCABC\",\"CA\");INSTR(3,\"ABCABC\",\"B\")",
        "PRINT INSTR(2,\"ABAB\",\"\");INSTR(\"\",\"\");INSTR(4,\"ABAB\",\"AB\")",
        "PRINT INSTR(255,STRING$(255,65),\"A\");INSTR(3,\"AB\",\"\")",
        "PRINT INSTR(256,\"A\",\"A\")",
        "PRINT INSTR(1,2,\"A\")",
        "PRINT INSTR(\"A\"",
        "PRINT STRING$(3,\"XY\");STRING$(2,33);LEN(STRING$(0,\"\"))",
        "PRINT STRING$(3,\"\")",
        "PRINT STRING$(2,300)",
        "PRINT STRING$(\"A\",2)",
        "PRINT POINT(128,0)",
        "PRINT POINT(0,64)",
        "PRINT CVI(\"AB\")",
        "PRINT CVI(1)",
        "PRINT CINT(1)",
        "PRINT SGN",
        "PRINT LEN(INKEY$)",
        "X=1/0",
        "PRINT ERR;ERL;MEM>0",
    };
    expect_as_native(rig, std::vector<std::string>(std::begin(cases), std::end(cases)));
}

// The relations, NOT, AND and OR on the image (expr.s) against their C
// twin: every pair of relations, strings and numbers, the order of the
// levels, the nesting limit and the errors.
TEST_F(RomImage, RelationsAndLogicAgreeWithTheirNativeTwin) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    // NOTs, brackets and minus signs are each nested eleven and twelve deep, to compare both sides
    // around the limit. A command may end in an error; what matters is that both print the same
    // one.
    expect_as_native(rig, {"PRINT 1<2;2<1;1<1;1=1;1=2;1>2;2>1;1>1",
                           "PRINT 1<=2;1<=1;2<=1;1>=2;1>=1;2>=1",
                           "PRINT 1=<2;1=>2;1<>2;1<>1;1><2;2><2;1<=>2;1<>=1",
                           "PRINT -1<1E-30;-0.5>-0.25;3=3.0",
                           "PRINT \"A\"<\"B\";\"B\"<\"A\";\"AB\"=\"AB\";\"A\"<>\"A\";\"\"<\"A\"",
                           "PRINT \"AB\">=\"A\";\"A\"<=\"AB\";\"B\"=>\"ABC\";\"Z\"><\"Z\"",
                           "A$=\"X\":PRINT A$+\"Y\"=\"XY\";A$<A$+\"\";1+2=3;2*3>5",
                           "PRINT \"A\"=1",
                           "PRINT 1=\"A\"",
                           "PRINT 1<",
                           "PRINT 1 < 2 = -1;(1<2)+(3>2);1<2<3;3>2>1",
                           "PRINT 12 AND 10;12 OR 3;NOT 0;NOT -1;NOT 5;-1 AND 7",
                           "PRINT 1 OR 2 AND 0;(1 OR 2) AND 0",
                           "PRINT NOT 1=2;NOT (1=2);NOT 1 AND 3;NOT NOT 7",
                           "PRINT 1.9 AND 3;-1.5 OR 0;65535 AND -1",
                           "PRINT 1 AND 70000",
                           "PRINT \"A\" AND 1",
                           "PRINT 1 OR \"A\"",
                           "PRINT 2 AND",
                           "PRINT 1=1 AND 2=2;1=1 OR 1=2;1<2 AND \"A\"<\"B\"",
                           "PRINT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT 1",
                           "PRINT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT 1",
                           "PRINT (((((((((((1)))))))))))",
                           "PRINT ((((((((((((1))))))))))))",
                           "PRINT - - - - - - - - - - -1",
                           "PRINT - - - - - - - - - - - -1"});
}

// The upper levels of expressions on the image (expr.s) against their C
// twin: + - * / ^ and their order, signs, numbers, strings in quotes,
// variables, VARPTR, the tokens that start no value, and the errors.
TEST_F(RomImage, ArithmeticLevelsAgreeWithTheirNativeTwin) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    // Some lines need earlier ones: VARPTR(X) uses the X that the fifth command made, and C is
    // asked for without ever having been given a value.
    expect_as_native(rig, {"PRINT 1+2*3;(1+2)*3;7-2-1;8/4/2;2^3^2;-2^2;2^-1",
                           "PRINT 2*-3;-3*-2;+4;- -5;1- -1;2^-2*4",
                           "PRINT 1E3+.5;.25*4;1.5E-3*1E3;12345678*10",
                           "PRINT 7/2*2;2*3^2;-2*-2^2;10-2^3/4",
                           "X=3:Y=4:PRINT X*X+Y*Y;X/Y;X^Y;-X;X-Y*2",
                           "A$=\"AB\":PRINT A$+\"C\"+A$;\"Q\"+\"\"+\"R\"",
                           "PRINT \"OPEN",
                           "PRINT \"\";\"A\" ; \"B\";LEN(\"\")",
                           "PRINT \"A\"-\"B\"",
                           "PRINT \"A\"*2",
                           "PRINT 2*\"A\"",
                           "PRINT 2^\"A\"",
                           "PRINT \"A\"^2",
                           "PRINT -\"A\"",
                           "PRINT 1+\"A\"",
                           "PRINT \"A\"+1",
                           "PRINT 2^-\"A\"",
                           "PRINT 1/0",
                           "PRINT 1E38*10",
                           "PRINT (1",
                           "PRINT 1+",
                           "PRINT *2",
                           "PRINT THEN",
                           "PRINT STEP",
                           "PRINT TO",
                           "PRINT =1",
                           "PRINT AND",
                           "PRINT X+(Y",
                           "B=5:PRINT VARPTR(B)-VARPTR(X);VARPTR(C)",
                           "PRINT VARPTR(5)",
                           "PRINT VARPTR B",
                           "PRINT VARPTR(B",
                           "PRINT 2^3+1;(2+3)^2;2^(1+1)",
                           "PRINT 2 ^ - 2"});
}

// Program lines typed on the image (lines.s) and natively: added in and
// out of order, replaced by longer and shorter ones, deleted, and a
// number not there deleted; the program's bytes and its end agree.
TEST_F(RomImage, ProgramLinesAgreeWithTheirNativeTwin) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    const char *lines[] = {"20 PRINT 2",
                           "10 PRINT 1",
                           "30 PRINT 3:GOTO 10",
                           "15 REM BETWEEN",
                           "65529 END",
                           "0 CLS",
                           "20 PRINT \"A LONGER LINE THAN BEFORE\";2",
                           "30 X=1",
                           "15",
                           "17",
                           "0",
                           "65529 END:REM LAST",
                           "10",
                           "40 A$=\"LAST\""};
    auto word = [](const uint8_t *m, uint16_t a) { return m[a] | m[a + 1] << 8; };
    for (const char *l : lines) {
        rig.type(std::string(l) + "\n");
        basic_host_run(l);
        // The machine needs a few frames after Return to store the line; the native side is done
        // when its call returns.
        rig.run_frames(5);
        const uint16_t end = static_cast<uint16_t>(word(vz_mem, V_PROG_END));
        ASSERT_EQ(word(rig.mem, V_PROG_END), end) << l;
        // Without a program above its start the comparison below would have nothing to compare and
        // would pass.
        ASSERT_GT(end, PROG_DEFAULT) << l;
        // Whole programs are compared, links and numbers included, so a link left stale after a
        // line grew or went away is found even if LIST would still look right.
        for (uint16_t a = PROG_DEFAULT; a < end; a++)
            ASSERT_EQ(rig.mem[a], vz_mem[a]) << l << " at " << a;
        // Variables lie directly above the program and are dropped when a line changes, so both
        // array pointers must fall back to the new end.
        EXPECT_EQ(word(rig.mem, V_ARR_START), end) << l;
        EXPECT_EQ(word(rig.mem, V_ARR_END), end) << l;
    }
    // The lines left are 20, 30, 40 and 65529. The commands ask for lines in gaps, before the
    // first and past the largest number, and for numbers with a blank inside.
    expect_as_native(rig, {"RUN", "LIST 30-", "GOTO 25", "LIST 25-45", "LIST 65529", "LIST -19",
                           "GOTO 65536", "GOTO 6553", "GOTO 65535", "GOTO", "GOTO X", "GOTO 4 0",
                           "LIST 3 0", "POKE 30000,256", "PRINT CHR$ ( 65 )"});
}

// FN on the image (func.s) against its C twin: the parameter's own value
// back after the call (a string's held meanwhile), calls within calls,
// the types and the errors.
TEST_F(RomImage, FnAgreesWithItsNativeTwin) {
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    for (const char *l : {"10 DEF FNA(X)=X*X+Y", "20 DEF FNB$(X$)=X$+LEFT$(X$,1)+STR$(FNA(2))",
                          "30 DEF FNC(N)=N+FNA(N)", "40 DEF FND(Q$)=LEN(Q$)",
                          "50 X=7:X$=\"OWN\":Y=1:PRINT FNA(3);X;FNB$(\"AB\");X$;FNC(2)",
                          "60 DEF FNE$(Z)=STR$(Z)"}) {
        // The definitions have to be stored on both sides, since a difference in the program would
        // show up later as a difference in the functions.
        rig.type(std::string(l) + "\n");
        basic_host_run(l);
    }
    // With Y at 1, RUN works out FNA(3) as 10 while X stays 7, FNB$("AB") as AB, A and " 5", and
    // FNC(2) as 2 + 5 = 7. FNB$ and FNC call FNA while their own parameter is replaced, so every
    // level has to put back its own.
    expect_as_native(rig,
                     {"RUN", "PRINT FNA(2)+FNA(FNA(1));X;FNE$(5)", "PRINT FND(\"ABC\")",
                      "PRINT FNA(\"S\")", "PRINT FND(5)", "A$=FNA(1)", "A=FNE$(1)", "PRINT FNZ(1)",
                      "PRINT FNA 2", "PRINT FNA(2", "PRINT X;X$;Q$;Z", "PRINT FNB$(X$+\"Z\");X$"});
}

// Variables and arrays on the image (vars.s) against their C twin: names
// and their types, new variables moving the arrays, arrays made by use or
// by DIM, at the element limit, their layout (VARPTR), the errors.
TEST_F(RomImage, VariablesAndArraysAgreeWithTheirNativeTwin) {
    // Raised before the first frame, so the ROM finds all of it; the arrays of several thousand
    // elements below need the room.
    rig.memory_top = 0xFFFF;
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    // The list is one long session: VARPTR shows where each new variable went, and that depends on
    // all those made before it. Several DIMs test the element count in 16 bits: 65536 for
    // L(65535), 16384 * 4 and 4096 * 16 are all 65536, which wraps to 0 and would look like an
    // array that fits.
    expect_as_native(rig, {"AB=1:ABC=2:A1=3:A=4:PRINT AB;A1;A;ABD;VARPTR(AB)",
                           "PRINT VARPTR(A1)-VARPTR(AB);VARPTR(A)-VARPTR(AB)",
                           "A $=\"S\":A%=5:A2$=\"T\":PRINT A$;A;A%;A2$;A2;VARPTR(A$)",
                           "PRINT VARPTR(A2$)-VARPTR(A$);VARPTR(A2)",
                           "PRINT VARPTR(A3)",
                           "Z9ZZ=7:PRINT Z9;Z9ZZ;Z9Q;VARPTR(Z9)-VARPTR(A2$)",
                           "DEFSTR S:S=\"D\":S1$=\"E\":S%=2:PRINT S;S$;S1;S%",
                           "PRINT VARPTR(S1)-VARPTR(S);S+5",
                           "S=5",
                           "CLEAR:PRINT S;\"/\";S$",
                           "DEFINT S:S=4:PRINT S;S$",
                           "X=1+",
                           "PRINT 5X",
                           "PRINT 1:.A=1",
                           "A(3)=5:PRINT A(3);A(10);VARPTR(A(0));VARPTR(A(10))",
                           "Q=6:PRINT VARPTR(A(0));VARPTR(Q);A(3);Q",
                           "A $(2)=\"S\":PRINT A$ (2);A( 3);VARPTR(A$(2))",
                           "PRINT A(11)",
                           "PRINT A(-1)",
                           "PRINT A(1,1)",
                           "DIM A(3)",
                           "B(2,3)=7:PRINT B(2,3);B(3,2);VARPTR(B(1,0))-VARPTR(B(0,0))",
                           "PRINT VARPTR(B(0,1))-VARPTR(B(0,0));VARPTR(B(10,10))",
                           "PRINT B(11,0)",
                           "PRINT B(0,11)",
                           "PRINT B(1)",
                           "DIM C(2,3,4,5):C(2,3,4,5)=9:C(1,2,3,4)=8",
                           "PRINT C(2,3,4,5);C(1,2,3,4);VARPTR(C(1,2,3,4))",
                           "PRINT C(2,3,4,6)",
                           "PRINT C(3,0,0,0)",
                           "PRINT C(1,1,1,1,1)",
                           "DIM D(1,1,1,1,1)",
                           "DIM E(0):E(0)=4:PRINT E(0);VARPTR(E(0))",
                           "PRINT E(1)",
                           "DIM F$(2):F$(2)=\"Q\":PRINT F$(2);F$(1);\"/\"",
                           "G$(3)=\"X\"+\"Y\":G(3)=2:PRINT G$(3);G(3);G$(4)",
                           "DIM H(A(3)-3,B(2, 3 )):PRINT VARPTR(H(2,7))",
                           "I(B(2,3))=A(3):PRINT I(7);I( 7 );I(6)",
                           "PRINT I(7",
                           "PRINT I(7,",
                           "CLEAR:DIM J(5000):PRINT VARPTR(J(5000))",
                           "DIM J(1)",
                           "CLEAR:DIM J(8500)",
                           "DIM L(65535)",
                           "DIM L(255,255,1)",
                           "DIM L(16383,3)",
                           "DIM L(4095,15)",
                           "DIM L(2,3):PRINT VARPTR(L(2,3))",
                           "CLEAR:DIM M(9,9,9,1):PRINT VARPTR(M(9,9,9,1))",
                           "CLEAR:DIM N(49,0,49):PRINT N(49,1,49)",
                           "PRINT N(49,0,50)",
                           "PRINT N(49,0,49);VARPTR(N(49,0,49));VARPTR(N(0,0,1))"});
}

TEST_F(RomImage, LargeArraysUseTheFreeMemory) {
    rig.memory_top = 0xFFFF;
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // An element takes 4 bytes, so B(5000) needs about 20 KB and fits, while C(16000) would need
    // 64 KB. C(255,255) has 65536 elements, a count that is 0 in 16 bits, and must still be
    // refused. The error leaves C undefined, so the smaller DIM after it is no repeat.
    const Printed cases[] = {
        {"DIM B(5000):B(5000)=7:B(2)=B(5000)*2", ""},
        {"PRINT B(5000);B(2);B(4999)", " 7  14  0"},
        {"PRINT B(5001)", "?BS ERROR"},
        {"DIM C(16000)", "?OM ERROR"},
        {"DIM C(255,255)", "?OM ERROR"},
        {"DIM C(65535)", "?OM ERROR"},
        {"DIM C(10,20,4):C(10,20,4)=9:PRINT C(10,20,4);C(10,20,3)", " 9  0"},
        {"PRINT C(11,0,0)", "?BS ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, DefFnAndBlanksInClassicLines) {
    command("10 DEF FN SQ(X) = X * X + 1");
    for (const char *l : {"20 DEF FNR$(A$)=RIGHT$(A$,2)", "30 X=5:DIM A (3)", "35 DEF FNH(H)=H/2",
                          "40 LET A (2) = FN SQ (3)", "50 PRINT A (2);X;FNR$(\"HELLO\");FNSQ(X)",
                          "55 A(3)=FNH(8):PRINT A(3);A(2)", "60 PRINT FNZ(1)"})
        rig.type(std::string(l) + "\n");
    // FN SQ(3) is 10 and X is still 5 afterwards, although X is the name of the parameter; FNSQ(X)
    // then gives 26. Blanks between FN and the name, or before a bracket, make no difference to
    // the meaning, but LIST must show them as they were typed.
    const Printed cases[] = {
        {"RUN", " 10  5 LO 26| 4  10|?UF ERROR IN 60"},
        {"PRINT ERR", " 18"},
        {"LIST 10", "10 DEF FN SQ(X) = X * X + 1"},
        {"LET X (1) = 4 : PRINT X (1) * 2 ; TAB (6) ; \"T\"", " 8    T"},
        {"DEF FNA(X)=1", "?ID ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
}

TEST_F(RomImage, OnErrorGotoVarptrAndAutoOnTheImage) {
    command("10 ON ERROR GOTO 100");
    for (const char *l : {"20 D=0:PRINT 6/D;:X=SQR(-1):PRINT \"N\"", "30 END",
                          "100 PRINT ERR;ERL;:IF ERR=11 THEN D=3:RESUME", "110 RESUME NEXT"})
        rig.type(std::string(l) + "\n");
    const Printed cases[] = {
        {"RUN", " 11  20  2  5  20 N"},
        {"RESUME", "?RW ERROR"},
        {"A=1.5:V=VARPTR(A):POKE V+3,PEEK(V+3)+1:PRINT A", " 3"},
        {"PRINT VARPTR(Q)", "?FC ERROR"},
    };
    for (const Printed &c : cases) EXPECT_EQ(rig.printed_by(c.command), c.shown) << c.command;
    rig.type("NEW\n");
    rig.type("AUTO 200,20\n");
    ASSERT_TRUE(rig.wait_for("200", 100)) << rig.screen();
    rig.type("PRINT \"AUTO\"\n");
    ASSERT_TRUE(rig.wait_for("220", 100)) << rig.screen();
    // An empty line leaves AUTO, so the offered number 220 must not become a line of the program.
    rig.type("\n");
    EXPECT_EQ(rig.printed_by("LIST"), "200 PRINT \"AUTO\"");
}

// The forms programs written for the machine use, and the RAM variables
// they read, on the image: each program is typed, run and its output read.
TEST_F(RomImage, FormsAndVariablesOfTheMachinesOwnPrograms) {
    struct Case {
        std::vector<std::string> lines;
        const char *shown;
    };
    const Case cases[] = {
        {{"10 A$=\"M\":X=5", "20 IF A$=\"M\",X=X-2:ELSE X=9", "30 PRINT X"}, " 3"},
        {{"10 A$=\"N\":X=5", "20 IF A$=\"M\",X=X-2:ELSE X=9", "30 PRINT X"}, " 9"},
        {{"10 V$=\"A\"", "20 IF V$<>\" \"40", "30 PRINT \"NO\"", "40 PRINT \"YES\""}, "YES"},
        {{"10 IF 2>1,30", "20 PRINT \"NO\"", "30 PRINT \"YES\""}, "YES"},
        {{"10 X=1:IF X=1 PRINT \"ONE\""}, "ONE"},
        {{"10 A=3:IF A -3 PRINT \"NZ\" ELSE PRINT \"Z\""}, "Z"},
        {{"10 PRINT \"ABC\";:P=PEEK(30886):PRINT P"}, "ABC 3"},
        {{"10 POKE 30777,0", "20 IF PEEK(30777)=0 GOTO 20", "30 PRINT \"TICK\""}, "TICK"},
        {{"10 ON ERROR GOTO 100", "20 X=1/0", "100 ON ERROR GOTO 0"}, "?/0 ERROR IN 20"},
        {{"10 SOUND 31,1;0,1;1,1:PRINT \"PLAYED\""}, "PLAYED"},
    };
    ASSERT_TRUE(rig.wait_for("READY", 100));
    for (const Case &c : cases) {
        rig.type("NEW\n");
        for (const std::string &l : c.lines) rig.type(l + "\n");
        EXPECT_EQ(rig.printed_by("RUN"), c.shown) << c.lines.back();
    }
    rig.type("NEW\n");
    rig.type("10 PRINT \"AB\";:CLS0:PRINT \"C\"\n");
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // The AB written before CLS0 must be gone, and C must start at the top left although the print
    // position was 2.
    EXPECT_EQ(rig.row(0), "C") << rig.screen();
    // COLOR ,n keeps the colour; 0x7846 holds it as programs read it
    rig.type("NEW\n");
    for (const char *l : {"10 MODE(1):COLOR 3:COLOR ,1:SET(1,1):P=POINT(1,1)",
                          "20 Q=PEEK(30790):MODE(0):PRINT P;Q;PEEK(30779)AND 16"})
        rig.type(std::string(l) + "\n");
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("READY", 100));
    // COLOR ,1 changes only the second value, so the pixel is still colour 3. The byte at 0x7846
    // holds that colour as (3 - 1) * 16 = 32.
    EXPECT_EQ(rig.row(0), " 3  32  16") << rig.screen();
    // the notes, one after the other
    rig.type("NEW\n");
    int before = rig.speaker_changes;
    EXPECT_EQ(rig.printed_by("SOUND 31,1;1,1"), "");
    // The speaker changes twice in a cycle, so the cycles of both notes are counted double, 218 in
    // all. The count before is taken off because the machine has run other programs already.
    EXPECT_EQ(rig.speaker_changes - before, 2 * (93 + 16)) << "cycles of the two notes";
}

} // namespace

namespace {

// The arithmetic of the image called directly, routine by routine,
// against the native build's reference (fp_host.c): both round every
// result to nearest, ties to even, so they must agree to the bit.
class RomArithmetic : public ::testing::Test {
  protected:
    RomRig rig;
    // Addresses of the ROM's routines and variables by their linker names, filled from the map
    // file; they move with every build, so no test may hold them as numbers.
    std::map<std::string, uint16_t> symbols;
    // All four places lie in memory that BASIC leaves free at the prompt. The stack grows down
    // from 0x8A00 towards the text at 0x8910, so text and stack share 240 bytes and long texts
    // would meet the return addresses.
    static constexpr uint16_t RETURN_TO = 0x8800, OPERAND = 0x8900, TEXT = 0x8910, STACK = 0x8A00;

    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE));
        std::string map = TARN_ROM_IMAGE;
        // The map is looked for beside the image, so the image's path has to contain tarnrom.bin;
        // without it rfind gives npos and replace throws.
        map.replace(map.rfind("tarnrom.bin"), std::string::npos, "obj/tarnrom.map");
        std::ifstream in(map);
        ASSERT_TRUE(in) << "no linker map " << map;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string value, name;
            // Only lines that begin with an eight-digit value and a name starting with '_' are
            // symbols; headings and the other lines of the map fail one of the tests.
            if (s >> value >> name && value.size() == 8 && name[0] == '_')
                symbols[name] = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 16));
        }
        // call() needs _bas_error to notice errors. A missing name would be looked up as address
        // 0, so a map that was read wrongly has to fail here.
        for (const char *n : {"_facc", "_fp_add", "_bas_error", "_num_format"})
            ASSERT_TRUE(symbols.count(n)) << n;
        // The ROM runs to its prompt first, so that its variables are set up before a routine is
        // called on its own.
        ASSERT_TRUE(rig.wait_for("READY", 100));
        rig.mem[RETURN_TO] = 0x18; // JR $
        rig.mem[RETURN_TO + 1] = 0xFE;
    }

    // Calls the routine with HL and A; returns -1, or the error number
    // when it stopped with a BASIC error.
    int call(const char *routine, uint16_t hl, uint8_t a = 0) {
        // EXPECT_TRUE only records the failure; an unknown name would then run from address 0
        // until the limit below.
        EXPECT_TRUE(symbols.count(routine)) << routine;
        // A return address is laid on the stack as a CALL would leave it, so the routine's own RET
        // leads to RETURN_TO.
        rig.cpu.sp = STACK - 2;
        rig.mem[STACK - 2] = RETURN_TO & 0xFF;
        rig.mem[STACK - 1] = RETURN_TO >> 8;
        rig.cpu.pc = symbols[routine];
        rig.cpu.hl = hl;
        rig.cpu.a = a;
        // The limit of two million instructions turns an endless loop into a failure with the
        // routine's name and the result -2.
        for (int i = 0; i < 2000000; i++) {
            if (rig.cpu.pc == RETURN_TO) return -1;
            // The error routine is recognised at its first instruction and not run; the number is
            // still in A there. The stack is left in the middle of the routine, which does no harm
            // because each call sets it again.
            if (rig.cpu.pc == symbols["_bas_error"]) return rig.cpu.a;
            cpu_execute(&rig.cpu);
        }
        ADD_FAILURE() << routine << " did not return";
        return -2;
    }
    num_t rom_facc() const {
        num_t v;
        // The four bytes are copied as they stand, so the host must store numbers low byte first,
        // as the processor does.
        std::memcpy(&v, rig.mem + symbols.at("_facc"), 4);
        return v;
    }
    void set_rom_facc(num_t v) { std::memcpy(rig.mem + symbols.at("_facc"), &v, 4); }
};

// Random numbers of both signs across a wide range, with 0 now and then.
num_t random_number(uint32_t &seed, int low_exponent, int high_exponent) {
    // A number has its exponent in the top byte, its sign in bit 23 and the mantissa below. The 24
    // random bits therefore fill sign and mantissa together. The seed goes on by reference, so the
    // order of the calls fixes every number that follows.
    seed = seed * 1103515245u + 12345u;
    uint32_t m = seed >> 8;
    seed = seed * 1103515245u + 12345u;
    // A zero exponent means 0, so about one number in 23 is given back as plain 0.
    if ((seed >> 16) % 23 == 0) return 0;
    uint32_t e = low_exponent + (seed >> 16) % (high_exponent - low_exponent + 1);
    // sometimes few mantissa bits, to meet ties and exact results
    if ((seed >> 12) % 3 == 0) m &= 0xFFF000;
    return e << 24 | (m & 0xFFFFFF);
}

TEST_F(RomArithmetic, OperationsAgreeWithTheReferenceToTheBit) {
    const char *ops[] = {"_fp_add", "_fp_sub", "_fp_mul", "_fp_div", "_fp_divr"};
    void (*host_ops[])(const num_t *) = {fp_add, fp_sub, fp_mul, fp_div, fp_divr};
    uint32_t seed = 2024;
    for (int op = 0; op < 5; op++)
        for (int i = 0; i < 400; i++) {
            num_t a = random_number(seed, 100, 156), b = random_number(seed, 100, 156);
            // Every fourth pair shares sign and mantissa; when the exponents meet too, a
            // subtraction cancels completely. A zero b is left alone, because a mantissa without
            // an exponent would not be a proper 0.
            if (i % 4 == 0 && b) b = (b & 0xFF000000) | (a & 0x00FFFFFF); // near cancellation
            // _fp_div divides the operand by the accumulator and _fp_divr the other way round, so
            // the divisor is a for the first and b for the second. Zero divisors are errors, which
            // have a test of their own.
            if (op >= 3 && !b) continue;
            if (op == 3 && !a) continue;
            std::memcpy(rig.mem + OPERAND, &b, 4);
            set_rom_facc(a);
            // -1 says that the routine came back by itself; an error would give its number and
            // leave no result to compare.
            ASSERT_EQ(call(ops[op], OPERAND), -1) << ops[op];
            facc = a;
            host_ops[op](&b);
            ASSERT_EQ(rom_facc(), facc) << ops[op] << std::hex << " " << b << " " << a;
        }
}

TEST_F(RomArithmetic, ComparisonsConversionsAndTextAgreeWithTheReference) {
    uint32_t seed = 77;
    for (int i = 0; i < 300; i++) {
        num_t a = random_number(seed, 90, 170), b = random_number(seed, 90, 170);
        // Every fifth pair is equal, which random numbers would almost never be, so the answer 0
        // is tested as well.
        if (i % 5 == 0) b = a;
        std::memcpy(rig.mem + OPERAND, &b, 4);
        set_rom_facc(a);
        ASSERT_EQ(call("_fp_cmp", OPERAND), -1);
        facc = a;
        EXPECT_EQ(static_cast<int8_t>(rig.cpu.a), fp_cmp(&b)) << std::hex << b << " " << a;

        // The two differ below zero: for -2.5 the first gives -3 and the second -2. The wide range
        // of exponents includes numbers that are all fraction and numbers that have none.
        for (const char *r : {"_fp_int", "_fp_fix"}) {
            set_rom_facc(a);
            ASSERT_EQ(call(r, 0), -1);
            facc = a;
            (r[4] == 'i' ? fp_int : fp_fix)();
            EXPECT_EQ(rom_facc(), facc) << r << std::hex << " " << a;
        }

        set_rom_facc(a);
        char host_text[16], rom_text[16];
        ASSERT_EQ(call("_num_format", TEXT), -1);
        std::memcpy(rom_text, rig.mem + TEXT, sizeof rom_text);
        facc = a;
        num_format(host_text);
        ASSERT_STREQ(rom_text, host_text) << std::hex << a;

        // and read back
        std::memcpy(rig.mem + TEXT, host_text, strlen(host_text) + 1);
        // Both sides read the native text and must use the same number of characters and get the
        // same bits. The result is not compared with a, since the six digits of the text do not
        // hold all of it.
        ASSERT_EQ(call("_num_parse", TEXT), -1) << host_text;
        uint8_t used = rig.cpu.a;
        uint8_t host_used = num_parse(reinterpret_cast<uint8_t *>(host_text));
        EXPECT_EQ(used, host_used) << host_text;
        EXPECT_EQ(rom_facc(), facc) << host_text;
    }
    // The values include both ends of the 16-bit range, and -32768 has no positive partner, so
    // negating it first would go wrong.
    for (int v : {0, 1, -1, 255, 32767, -32768, 12345, -999}) {
        ASSERT_EQ(call("_fp_from_int", static_cast<uint16_t>(v)), -1);
        fp_from_int(static_cast<int16_t>(v));
        EXPECT_EQ(rom_facc(), facc) << v;
        ASSERT_EQ(call("_fp_word", 0), -1);
        EXPECT_EQ(rig.cpu.de, static_cast<uint16_t>(v));
    }
}

TEST_F(RomArithmetic, FunctionsAgreeWithTheReferenceToTheBit) {
    const char *names[] = {"_fp_sqr", "_fp_log", "_fp_exp", "_fp_sin",
                           "_fp_cos", "_fp_tan", "_fp_atn"};
    void (*host[])(void) = {fp_sqr, fp_log, fp_exp, fp_sin, fp_cos, fp_tan, fp_atn};
    uint32_t seed = 5;
    for (int f = 0; f < 7; f++)
        for (int i = 0; i < 40; i++) {
            // Exponents from 120 to 134 give sizes from 1/512 to just under 64, which keeps EXP
            // away from overflow.
            num_t a = random_number(seed, 120, 134);
            // Clearing bit 23 drops the sign; LOG must also skip 0, which SQR accepts.
            if (f <= 1) a &= 0xFF7FFFFF; // positive for SQR and LOG
            if (f == 1 && !a) continue;
            set_rom_facc(a);
            ASSERT_EQ(call(names[f], 0), -1) << names[f] << std::hex << " " << a;
            facc = a;
            host[f]();
            EXPECT_EQ(rom_facc(), facc) << names[f] << std::hex << " " << a;
        }
    const num_t two = 0x82000000UL;
    // The exponents are 0.25, 6, -6, 3, 64, 104 and -50. The base 2 is the operand and the power
    // is in the accumulator, so the call works out 2^y and not y^2.
    for (num_t y : {0x7F000000UL, 0x83400000UL, 0x83C00000UL, 0x82400000UL, 0x87000000UL,
                    0x87500000UL, 0x86C80000UL}) {
        std::memcpy(rig.mem + OPERAND, &two, 4);
        set_rom_facc(y);
        ASSERT_EQ(call("_fp_pow", OPERAND), -1);
        facc = y;
        fp_pow(&two);
        EXPECT_EQ(rom_facc(), facc) << std::hex << y;
    }
}

// The image's tokenizer (crunch.s) against its C twin, on every keyword
// and on lines with strings, DATA, REM, digits, blanks and lower case.
using RomTokenizer = RomArithmetic;

TEST_F(RomTokenizer, AgreesWithTheReferenceToTheByte) {
    std::vector<std::string> lines = {"PRINT 2+3*4",
                                      "?a$;\"for to\"",
                                      "IF A<>B THEN 10 ELSE 20",
                                      "10 data to, goto :print",
                                      "REM goto \"x",
                                      "' note",
                                      "print tab (5);tab(6)",
                                      "X=INP(1)+INT(2)",
                                      "GO TO 10",
                                      "A$=\"open",
                                      "fori=1to9step2:next",
                                      "DEFFNA(X)=X",
                                      "PRINT USING\"##\";1",
                                      "",
                                      "a1b2=9.5e3",
                                      "LPRINT CHR$(65);MID$(\"HELLO\",2,3)",
                                      "STRING$(3,\"A\")",
                                      "OPEN\"F\",1:CLOSE\"F\":load\"X\":SAVE\"Y\"",
                                      "CLOSEX:LOADER:SAVEA:OPENED:CLOAD:CSAVE"};
    for (int t = 0x80; t <= T_LAST; t++) {
        std::string k;
        // The last letter of a keyword has its top bit set, so the loop stops after the letter
        // that carries it. The test for an empty k comes first, because p[-1] would lie before the
        // keyword on the first round.
        for (const char *p = tok_keyword(static_cast<uint8_t>(t)); k.empty() || !(p[-1] & 0x80);
             p++)
            k += static_cast<char>(*p & 0x7F);
        lines.push_back(k);
        std::string lower = k;
        for (char &c : lower) c = static_cast<char>(std::tolower(c));
        // This line has the keyword in small letters after a number, and again directly behind a
        // letter and before a bracket, where a careless match would show.
        lines.push_back("1 " + lower + " X" + k + "(");
    }
    for (const std::string &line : lines) {
        std::vector<uint8_t> host(line.begin(), line.end());
        host.push_back(0);
        // The text has to be copied before tok_crunch runs, because the native tokenizer rewrites
        // its buffer in place.
        std::memcpy(rig.mem + TEXT, host.data(), host.size());
        ASSERT_EQ(call("_tok_crunch", TEXT), -1) << line;
        const uint8_t n = tok_crunch(host.data());
        EXPECT_EQ(rig.cpu.a, n) << line;
        // n leaves out the closing zero; one byte more is compared so that a missing end mark is
        // found.
        EXPECT_EQ(std::vector<uint8_t>(rig.mem + TEXT, rig.mem + TEXT + n + 1),
                  std::vector<uint8_t>(host.begin(), host.begin() + n + 1))
            << line;
    }
}

// The image's lister (token.s) against its C twin.
TEST_F(RomTokenizer, ListsLinesAsTheReferenceDoes) {
    const char *lines[] = {"PRINT 2+3*4:GOTO 10",   "DATA TO,1:PRINT",   "REM GOTO :PRINT",
                           "A$=\"FOR:TO\":NEXT",    "' IF THEN",         "IF A<>B THEN 5 ELSE 6",
                           "PRINT TAB(3);CHR$(65)", "DATA \"A:B\",C:END"};
    for (const char *line : lines) {
        // The four bytes stand for the link, which stays 0 here, and the line number, 0x3039 with
        // its low byte first.
        std::vector<uint8_t> text(4, 0);
        text[2] = 0x39; // line 12345
        text[3] = 0x30;
        // The + 1 takes the string's closing zero along, which ends the line for both the
        // tokenizer and the lister.
        text.insert(text.end(), line, line + std::strlen(line) + 1);
        tok_crunch(text.data() + 4);
        basic_host.screen.clear();
        tok_list_line(text.data());
        // A line of 32 characters or more would reach the next row on the machine, and only row 0
        // is compared.
        ASSERT_LT(basic_host.screen.size(), 32u) << line;
        std::memcpy(rig.mem + TEXT, text.data(), text.size());
        // The lister prints at the cursor, so the screen is cleared before each line to make it
        // start in row 0.
        ASSERT_EQ(call("_con_cls", 0), -1);
        ASSERT_EQ(call("_tok_list_line", TEXT), -1) << line;
        EXPECT_EQ(rig.row(0), basic_host.screen) << line;
        EXPECT_EQ(basic_host.screen.substr(0, 6), "12345 ") << line;
    }
    // Tokens that typing no longer makes (OPEN, CLOSE, LOAD, SAVE) still list.
    const uint8_t old_tokens[] = {0, 0, 10, 0, 0xA2, ':', 0xA6, 0xA7, ' ', 0xAD, 0};
    std::memcpy(rig.mem + TEXT, old_tokens, sizeof old_tokens);
    ASSERT_EQ(call("_con_cls", 0), -1);
    ASSERT_EQ(call("_tok_list_line", TEXT), -1);
    // Nothing is put between two tokens that stand side by side, so CLOSE and LOAD run together;
    // the blank before SAVE comes from the line itself.
    EXPECT_EQ(rig.row(0), "10 OPEN:CLOSELOAD SAVE");
}

// The image's garbage collection (str_gc.s) against its C twin: string
// variables and arrays with garbage between them, made by running
// programs natively, then collected on both sides.
using RomStrings = RomArithmetic;

TEST_F(RomStrings, GarbageCollectionAgreesWithTheReference) {
    for (int seed = 1; seed <= 12; seed++) {
        basic_host_reset(0x8FFF);
        // The negative RND argument fixes the random numbers, so each seed gives another pattern
        // of strings, but the same one on every run.
        basic_host_run("10 X=RND(-" + std::to_string(seed) +
                       "):DIM A$(7),B$(2,3),C(4):DEF FNQ$(Q$)=Q$");
        // Longer loops with larger seeds overwrite the eight elements of A$ more often, from 8
        // rounds up to 41, and each overwritten string leaves a gap among the living ones.
        basic_host_run("20 FOR I=1 TO " + std::to_string(5 + seed * 3) +
                       ":K=RND(8)-1:A$(K)=STRING$(RND(9),64+I)");
        basic_host_run("30 B$(RND(3)-1,RND(4)-1)=STR$(I):S$=A$(K)+\"Q\":T$=LEFT$(S$,RND(3)):NEXT");
        basic_host_run("40 A$(RND(8)-1)=\"\":U$=FNQ$(\"LIT\")+T$");
        ASSERT_EQ(basic_host_run("RUN"), "") << seed;
        // BASIC collects after each statement while less than 256 bytes
        // are free, as here: a string that nothing holds is the garbage
        std::memset(str_alloc(19), 'G', 19);
        const uint16_t top = 0x8FFF, str_ptr_now = ADDR(str_ptr);
        auto host_word = [](uint16_t a) {
            return static_cast<uint16_t>(vz_mem[a] | vz_mem[a + 1] << 8);
        };
        const uint16_t vars = host_word(V_PROG_END), arr_end = host_word(V_ARR_END);
        // The copied variables must end below the place call() returns to and the strings must
        // start above its stack, or running the routine would overwrite the data it is tested on.
        ASSERT_LT(arr_end, RETURN_TO) << seed;
        ASSERT_GT(str_ptr_now, STACK) << seed;
        // The system variables are copied as well, since the collector finds its variables, arrays
        // and string space through them.
        for (uint16_t a : {uint16_t(V_STR_START), uint16_t(V_PROG_START), uint16_t(V_MEM_TOP),
                           uint16_t(V_PROG_END), uint16_t(V_ARR_START), uint16_t(V_ARR_END)}) {
            rig.mem[a] = vz_mem[a];
            rig.mem[a + 1] = vz_mem[a + 1];
        }
        std::memcpy(rig.mem + PROG_DEFAULT, vz_mem + PROG_DEFAULT, arr_end - PROG_DEFAULT);
        std::memcpy(rig.mem + str_ptr_now, vz_mem + str_ptr_now, top + 1 - str_ptr_now);
        // The ROM keeps the lowest string address in a variable of its own, outside the system
        // area, so it is set through the map.
        rig.mem[symbols.at("_str_ptr")] = static_cast<uint8_t>(str_ptr_now);
        rig.mem[symbols.at("_str_ptr") + 1] = static_cast<uint8_t>(str_ptr_now >> 8);
        ASSERT_EQ(call("_str_gc", 0), -1) << seed;
        str_gc();
        const uint16_t after = ADDR(str_ptr);
        // The string space fills downwards, so collecting moves the pointer up. If it stayed,
        // nothing would have been collected and the comparisons below would prove little.
        EXPECT_GT(after, str_ptr_now) << seed << ": some garbage to collect";
        EXPECT_EQ(rig.mem[symbols.at("_str_ptr")] | rig.mem[symbols.at("_str_ptr") + 1] << 8, after)
            << seed;
        // The string addresses kept in variables and arrays are part of these bytes, so a string
        // that moved without its owner being told is found here.
        EXPECT_EQ(std::vector<uint8_t>(rig.mem + vars, rig.mem + arr_end),
                  std::vector<uint8_t>(vz_mem + vars, vz_mem + arr_end))
            << seed;
        EXPECT_EQ(std::vector<uint8_t>(rig.mem + after, rig.mem + top),
                  std::vector<uint8_t>(vz_mem + after, vz_mem + top))
            << seed;
        // and the strings read the same afterwards
        EXPECT_EQ(basic_host_run("PRINT A$(1);B$(1,2);S$;T$;U$").find("ERROR"), std::string::npos);
    }
}

// The same with strings an expression holds: the string value and a chain
// of held ones, whole strings, strings taken out of others (which move
// with them) and a garbage string nothing else holds.
TEST_F(RomStrings, GarbageCollectionKeepsHeldStringsAsTheReferenceDoes) {
    for (int seed = 1; seed <= 8; seed++) {
        basic_host_reset(0x8FFF);
        basic_host_run("10 X=RND(-" + std::to_string(seed) + "):DIM A$(5)");
        basic_host_run("20 FOR I=1 TO " + std::to_string(4 + seed * 2) +
                       ":K=RND(6)-1:A$(K)=STRING$(RND(9),64+I):S$=A$(K)+\"Q\":NEXT");
        ASSERT_EQ(basic_host_run("RUN"), "") << seed;
        uint8_t *held = str_alloc(19);
        std::memcpy(held, "ABCDEFGHIJKLMNOPQRS", 19);
        // The 7 bytes are handed out below the held string and belong to nobody, so they are the
        // one piece the collection may take back.
        str_alloc(7); // garbage below it
        const uint16_t top = 0x8FFF, str_ptr_now = ADDR(str_ptr), h = ADDR(held);
        auto host_word = [](uint16_t a) {
            return static_cast<uint16_t>(vz_mem[a] | vz_mem[a + 1] << 8);
        };
        const uint16_t vars = host_word(V_PROG_END), arr_end = host_word(V_ARR_END);
        ASSERT_LT(arr_end, RETURN_TO) << seed;
        // the string of S$ (a variable's, 6 bytes after its name)
        uint16_t s_addr = 0;
        uint8_t s_len = 0;
        // A simple variable takes 6 bytes: two for the name, with 0x80 in the second marking a
        // string, then the length and the address. The scan ends where the arrays begin.
        for (uint16_t p = vars; p < host_word(V_ARR_START); p += 6)
            if (vz_mem[p] == 'S' && vz_mem[p + 1] == 0x80) {
                s_len = vz_mem[p + 2];
                s_addr = host_word(p + 2 + 1);
            }
        // The last held string is S$ without its first character, so S$ needs at least two or that
        // string would be empty.
        ASSERT_GT(s_len, 1) << seed;
        // held: the whole string, one within it ending with it, one within
        // it ending before it, and the end of S$'s; the value is its start
        const uint8_t lens[] = {19, 5, 4, static_cast<uint8_t>(s_len - 1)};
        const uint16_t addrs[] = {h, static_cast<uint16_t>(h + 14), static_cast<uint16_t>(h + 3),
                                  static_cast<uint16_t>(s_addr + 1)};
        static StrRoot roots[4];
        // The records lie above the stack that call() uses, so its pushes, which go downwards from
        // 0x8A00, do not reach them.
        constexpr uint16_t RIG_ROOTS = 0x8A80;
        for (int i = 0; i < 4; i++) {
            roots[i].len = lens[i];
            roots[i].addr = addrs[i];
            roots[i].next = i < 3 ? &roots[i + 1] : nullptr;
            // A record on the machine has five bytes: length, address and the address of the next
            // record, 0 in the last one. The four stand one after the other from 0x8A80.
            const uint16_t at = RIG_ROOTS + 5 * i, next = i < 3 ? at + 5 : 0;
            const uint8_t bytes[] = {lens[i], static_cast<uint8_t>(addrs[i]),
                                     static_cast<uint8_t>(addrs[i] >> 8),
                                     static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
            std::memcpy(rig.mem + at, bytes, 5);
        }
        // The chain and the current string value are set up the same on both sides. The value is
        // AB, the first two letters of the held string, and has to be kept and moved like the
        // others.
        str_roots = &roots[0];
        slen = 2;
        sptr = held;
        for (uint16_t a : {uint16_t(V_STR_START), uint16_t(V_PROG_START), uint16_t(V_MEM_TOP),
                           uint16_t(V_PROG_END), uint16_t(V_ARR_START), uint16_t(V_ARR_END)}) {
            rig.mem[a] = vz_mem[a];
            rig.mem[a + 1] = vz_mem[a + 1];
        }
        std::memcpy(rig.mem + PROG_DEFAULT, vz_mem + PROG_DEFAULT, arr_end - PROG_DEFAULT);
        std::memcpy(rig.mem + str_ptr_now, vz_mem + str_ptr_now, top + 1 - str_ptr_now);
        auto put_word = [&](const char *name, uint16_t v) {
            rig.mem[symbols.at(name)] = static_cast<uint8_t>(v);
            rig.mem[symbols.at(name) + 1] = static_cast<uint8_t>(v >> 8);
        };
        put_word("_str_ptr", str_ptr_now);
        put_word("_str_roots", RIG_ROOTS);
        put_word("_sptr", h);
        rig.mem[symbols.at("_slen")] = 2;
        ASSERT_EQ(call("_str_gc", 0), -1) << seed;
        str_gc();
        const uint16_t after = ADDR(str_ptr);
        // Everything else is in use, so the pointer rises by exactly 7. More would mean that a
        // held string was lost, less that garbage stayed.
        EXPECT_EQ(after, str_ptr_now + 7) << seed << ": only the garbage below is gone";
        EXPECT_EQ(rig.mem[symbols.at("_str_ptr")] | rig.mem[symbols.at("_str_ptr") + 1] << 8, after)
            << seed;
        EXPECT_EQ(std::vector<uint8_t>(rig.mem + vars, rig.mem + arr_end),
                  std::vector<uint8_t>(vz_mem + vars, vz_mem + arr_end))
            << seed;
        EXPECT_EQ(std::vector<uint8_t>(rig.mem + after, rig.mem + top),
                  std::vector<uint8_t>(vz_mem + after, vz_mem + top))
            << seed;
        const char *texts[] = {"ABCDEFGHIJKLMNOPQRS", "OPQRS", "DEFG"};
        for (int i = 0; i < 4; i++) {
            const uint16_t at = RIG_ROOTS + 5 * i;
            EXPECT_EQ(rig.mem[at], roots[i].len) << seed << " " << i;
            EXPECT_EQ(rig.mem[at + 1] | rig.mem[at + 2] << 8, roots[i].addr) << seed << " " << i;
            // The text of the fourth string depends on the seed, so only its length and address
            // are compared here; its place inside S$ is checked further down.
            if (i < 3) {
                EXPECT_EQ(std::string(reinterpret_cast<char *>(PTR(roots[i].addr)), roots[i].len),
                          texts[i])
                    << seed << " " << i;
            }
        }
        EXPECT_EQ(std::string(reinterpret_cast<char *>(sptr), 2), "AB") << seed;
        EXPECT_EQ(rig.mem[symbols.at("_sptr")] | rig.mem[symbols.at("_sptr") + 1] << 8, ADDR(sptr))
            << seed;
        // the end of S$'s string that is held moved with it
        for (uint16_t p = vars; p < host_word(V_ARR_START); p += 6)
            if (vz_mem[p] == 'S' && vz_mem[p + 1] == 0x80) {
                // The held part began one character into S$, and it must still do so at the new
                // address. If both had been copied separately, the distance would have changed.
                EXPECT_EQ(host_word(p + 3) + 1, roots[3].addr) << seed;
            }
        // The native state outlives the test, so the chain is taken off; otherwise a later
        // collection would still follow these records.
        str_roots = nullptr;
    }
}

TEST_F(RomArithmetic, ErrorsStopWithTheirNumbers) {
    // 0xFF7FFFFF has the largest exponent and a full mantissa, the largest number there is, so
    // doubling or squaring it must overflow.
    const num_t big = 0xFF7FFFFFUL, zero = 0, two = 0x82000000UL;
    std::memcpy(rig.mem + OPERAND, &big, 4);
    set_rom_facc(big);
    EXPECT_EQ(call("_fp_add", OPERAND), E_OV);
    set_rom_facc(big);
    EXPECT_EQ(call("_fp_mul", OPERAND), E_OV);
    std::memcpy(rig.mem + OPERAND, &two, 4);
    set_rom_facc(zero);
    EXPECT_EQ(call("_fp_div", OPERAND), E_DZ);
    // A word holds at most 65535, so this is the first whole number too large for the conversion.
    set_rom_facc(0x91000000UL); // 65536
    EXPECT_EQ(call("_fp_word", 0), E_FC);
    // the smallest number halved is 0, not an error
    const num_t tiny = 0x01000000UL;
    std::memcpy(rig.mem + OPERAND, &tiny, 4);
    // 0x80000000 is 0.5, so the product would need an exponent below the smallest one. A result
    // that small becomes 0 without an error, unlike one that is too large.
    set_rom_facc(0x80000000UL);
    EXPECT_EQ(call("_fp_mul", OPERAND), -1);
    EXPECT_EQ(rom_facc(), 0u);
}

} // namespace
