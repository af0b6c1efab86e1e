// The image's routines at the machine's fixed addresses and its frame
// interrupt, called from small Z80 programs with the registers that
// programs written for the machine set, checking what they give back and
// what they keep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/rom/rom_rig.h"

namespace {

constexpr uint16_t RETURN_TO = 0x8E00; // JR $
constexpr uint16_t STACK = 0x8F00;

class RomRoutines : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
        rig.memory_top = 0xFFFF;
        ASSERT_TRUE(rig.wait_for("READY", 100));
        rig.mem[RETURN_TO] = 0x18;
        rig.mem[RETURN_TO + 1] = 0xFE;
    }
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    void put(uint16_t a, const std::vector<uint8_t> &bytes) {
        std::memcpy(rig.mem + a, bytes.data(), bytes.size());
    }
    void set_word(uint16_t a, uint16_t v) {
        rig.mem[a] = static_cast<uint8_t>(v);
        rig.mem[a + 1] = static_cast<uint8_t>(v >> 8);
    }
    void interrupts(bool on) {
        if (on)
            rig.cpu.run_state |= CPU_IFF1 | CPU_IFF2;
        else
            rig.cpu.run_state &= static_cast<uint8_t>(~(CPU_IFF1 | CPU_IFF2));
    }
    // Calls the routine with the registers as set, a frame interrupt at the
    // end of each frame; the T-states until it returned, or -1.
    int64_t call(uint16_t addr, int max_frames = 10) {
        rig.cpu.sp = STACK - 2;
        set_word(STACK - 2, RETURN_TO);
        rig.cpu.pc = addr;
        const int64_t start = rig.cycles;
        for (int f = 0; f < max_frames; f++) {
            while (rig.cpu.cycles_left >= 0) {
                if (rig.cpu.pc == RETURN_TO) return rig.cycles - start;
                cpu_execute(&rig.cpu);
            }
            rig.cpu.cycles_left += rig.cpu.cycles_per_frame;
            cpu_interrupt(&rig.cpu, 0);
        }
        return rig.cpu.pc == RETURN_TO ? rig.cycles - start : -1;
    }
    // Runs machine code at 0x8000 as a snapshot's would start, for frames.
    void run_code(const std::vector<uint8_t> &code, int frames) {
        put(0x8000, code);
        rig.cpu.pc = 0x8000;
        rig.run_frames(frames);
    }
    // Runs on until the program is back in its own code at or after from
    // (run_frames ends with a frame interrupt just taken).
    void settle(uint16_t from) {
        for (int i = 0; i < 5000 && !(rig.cpu.pc >= from && rig.cpu.pc < 0x8100); i++)
            cpu_execute(&rig.cpu);
    }
    void cls() { ASSERT_GE(call(0x01C9), 0); }
};

TEST_F(RomRoutines, DelayTakes26TStatesACountAndKeepsTheRest) {
    for (uint16_t n : {1, 2, 1000, 0x8000}) {
        interrupts(false);
        rig.cpu.bc = n;
        rig.cpu.de = 0x1234;
        rig.cpu.hl = 0x5678;
        rig.cpu.ix = 0x9ABC;
        rig.cpu.iy = 0xDEF0;
        rig.cpu.af = 0x55FF;
        rig.cpu.hl_alt = 0x4321;
        EXPECT_EQ(call(0x0060, 20), 26 * n + 5) << n; // and the RET
        EXPECT_EQ(rig.cpu.bc, 0);
        EXPECT_EQ(rig.cpu.a, 0);
        EXPECT_EQ(rig.cpu.f & (FLAG_Z | FLAG_C), FLAG_Z);
        EXPECT_EQ(rig.cpu.de, 0x1234);
        EXPECT_EQ(rig.cpu.hl, 0x5678);
        EXPECT_EQ(rig.cpu.ix, 0x9ABC);
        EXPECT_EQ(rig.cpu.iy, 0xDEF0);
        EXPECT_EQ(rig.cpu.hl_alt, 0x4321);
    }
    // with the frame interrupt on it goes on through the frames (no HALT)
    interrupts(true);
    const uint16_t ticks = word(0x78B3);
    rig.cpu.bc = 30000;
    EXPECT_GT(call(0x0060, 20), 26 * 30000);
    EXPECT_GE(word(0x78B3) - ticks, 9);
    EXPECT_EQ(rig.cpu.bc, 0);
}

TEST_F(RomRoutines, KeyboardScanOnceGivesTheKeyAndKeepsBC) {
    rig.cpu.bc = 0x1234;
    ASSERT_GE(call(0x002B), 0);
    EXPECT_EQ(rig.cpu.a, 0);
    EXPECT_EQ(rig.cpu.bc, 0x1234);
    rig.keys[1] &= static_cast<uint8_t>(~(1 << 4)); // A held
    ASSERT_GE(call(0x002B), 0);
    EXPECT_EQ(rig.cpu.a, 'A');
    EXPECT_EQ(rig.cpu.bc, 0x1234);
    std::memset(rig.keys, 0xFF, sizeof rig.keys);
}

TEST_F(RomRoutines, CharacterOutputKeepsAllRegistersAndTakesControlCodes) {
    cls();
    struct Step {
        uint8_t c;
        uint16_t cursor;
    };
    const Step steps[] = {{'A', 0x7001},  {'B', 0x7002}, {0x0D, 0x7020}, {'C', 0x7021},
                          {0x1B, 0x7001}, {'X', 0x7002}, {0x1B, 0x7002}};
    for (const Step &s : steps) {
        rig.cpu.af = static_cast<uint16_t>(s.c << 8 | 0xA5);
        rig.cpu.bc = 0x1111;
        rig.cpu.de = 0x2222;
        rig.cpu.hl = 0x3333;
        rig.cpu.ix = 0x4444;
        ASSERT_GE(call(0x032A), 0);
        EXPECT_EQ(rig.cpu.af, s.c << 8 | 0xA5);
        EXPECT_EQ(rig.cpu.bc, 0x1111);
        EXPECT_EQ(rig.cpu.de, 0x2222);
        EXPECT_EQ(rig.cpu.hl, 0x3333);
        EXPECT_EQ(rig.cpu.ix, 0x4444);
        EXPECT_EQ(word(0x7820), s.cursor) << int(s.c);
        EXPECT_EQ(rig.mem[0x78A6], s.cursor & 31) << int(s.c);
    }
    EXPECT_EQ(rig.row(0), "AX");
    EXPECT_EQ(rig.row(1), "C");
    rig.cpu.a = 0x1F; // clears the screen
    ASSERT_GE(call(0x032A), 0);
    EXPECT_EQ(rig.screen(), std::string(16, '\n'));
    EXPECT_EQ(word(0x7820), 0x7000);
    // to the printer when 0x789C is 1
    rig.mem[0x789C] = 1;
    rig.cpu.a = 'P';
    ASSERT_GE(call(0x032A), 0);
    rig.mem[0x789C] = 0;
    EXPECT_EQ(rig.printed, "P");
    EXPECT_EQ(rig.screen(), std::string(16, '\n'));
}

TEST_F(RomRoutines, TextOutputTakesNewLinesAndClearScreen) {
    cls();
    put(0x9000, {'O', 'L', 'D', 0x00, 0x1F, 'H', 'I', 0x0D, 'T', 'H', 'E', 'R', 'E', 0x00});
    rig.cpu.hl = 0x9000;
    ASSERT_GE(call(0x2B75), 0);
    EXPECT_EQ(rig.row(0), "OLD");
    rig.cpu.hl = 0x9004;
    ASSERT_GE(call(0x2B75), 0);
    EXPECT_EQ(rig.screen(), "HI\nTHERE\n" + std::string(14, '\n'));
    EXPECT_EQ(rig.mem[0x78A6], 5);
}

TEST_F(RomRoutines, NumbersAsFiveDigitsAndPrinted) {
    for (uint16_t v : {0, 7, 12345, 65535}) {
        set_word(0x7921, v);
        rig.mem[0x78AF] = 2;
        rig.cpu.hl = 0x9000;
        ASSERT_GE(call(0x132F), 0);
        char want[8];
        std::snprintf(want, sizeof want, "%05u", v);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(rig.mem + 0x9000), 5), want);
        EXPECT_EQ(rig.cpu.hl, 0x9005);
        EXPECT_EQ(word(0x7921), v);

        cls();
        rig.cpu.hl = v;
        ASSERT_GE(call(0x0FAF), 0);
        EXPECT_EQ(rig.row(0), std::to_string(v));
    }
}

TEST_F(RomRoutines, RelinkSetsEveryLinkAndPointsAtTheLastOne) {
    // two lines with links not yet right, then the 0 link
    put(0x7AE9, {0x01, 0x01, 10, 0, 'A', 0, 0x01, 0x01, 20, 0, 'B', 'C', 0, 0, 0});
    set_word(0x78A4, 0x7AE9);
    ASSERT_GE(call(0x1AF8), 0);
    EXPECT_EQ(word(0x7AE9), 0x7AEF);
    EXPECT_EQ(word(0x7AEF), 0x7AF6);
    EXPECT_EQ(word(0x7AF6), 0);
    EXPECT_EQ(rig.cpu.hl, 0x7AF7);
}

TEST_F(RomRoutines, NewEmptiesTheProgramAndReturns) {
    rig.type("10 PRINT 1\n");
    ASSERT_NE(word(0x7AE9), 0);
    ASSERT_GE(call(0x1B4D), 0);
    EXPECT_EQ(word(0x7AE9), 0);
    EXPECT_EQ(word(0x78F9), 0x7AEB);
    EXPECT_EQ(word(0x78FB), 0x7AEB);
}

// A loader's way to run what it put in memory: relink, set the end, then
// PUSH 0x1D1E and JP 0x1B5D. The variables start empty.
TEST_F(RomRoutines, LoaderRelinksAndRunsTheProgram) {
    rig.type("A=5\n");
    rig.run_frames(5);
    // 10 PRINT "LOADED";A+42
    put(0x7AE9, {0x01, 0x01, 10,  0,   0xB2, '"', 'L', 'O', 'A', 'D', 'E',
                 'D',  '"',  ';', 'A', 0xCD, '4', '2', 0,   0,   0});
    run_code({0x21, 0xE9, 0x7A, 0x22, 0xA4, 0x78,        // LD HL,0x7AE9; LD (0x78A4),HL
              0xCD, 0xF8, 0x1A, 0x23, 0x22, 0xF9, 0x78,  // CALL 0x1AF8; INC HL; LD (0x78F9),HL
              0x21, 0x1E, 0x1D, 0xE5, 0xC3, 0x5D, 0x1B}, // LD HL,0x1D1E; PUSH HL; JP 0x1B5D
             20);
    const int r = rig.find_row("LOADED");
    ASSERT_GE(r, 0) << rig.screen() << std::hex << rig.cpu.pc << " " << word(0x78F9);
    EXPECT_EQ(rig.row(r), "LOADED 42");
    EXPECT_EQ(word(0x78F9), 0x7AE9 + 21);
    EXPECT_TRUE(rig.wait_for("READY", 20));
    rig.type("LIST\n");
    EXPECT_TRUE(rig.wait_for("10 PRINT\"LOADED\";A+42", 50)) << rig.screen();
}

TEST_F(RomRoutines, LineInputReadsATypedLineOrBreak) {
    // CALL 0x1BBD; LD (0x9000),HL; PUSH AF; POP BC; LD (0x9002),BC; JR $
    const std::vector<uint8_t> code = {0x06, 0xFF, 0xCD, 0xBD, 0x1B, 0x22, 0x00, 0x90,
                                       0xF5, 0xC1, 0xED, 0x43, 0x02, 0x90, 0x18, 0xFE};
    set_word(0x9000, 0);
    run_code(code, 3);
    rig.type("HELLO\n");
    EXPECT_EQ(word(0x9000), 0x79E8);
    EXPECT_EQ(rig.mem[0x9002] & FLAG_C, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rig.mem + 0x79E9)), "HELLO");
    set_word(0x9000, 0);
    run_code(code, 3);
    rig.type("AB");
    rig.press(5, 2, false, true); // CTRL+-: BREAK
    EXPECT_EQ(word(0x9000), 0x79E8);
    EXPECT_EQ(rig.mem[0x9002] & FLAG_C, FLAG_C);
}

// 0x053A reads a line as 0x1BBD does (a maze game calls it before
// 0x1E5A and tests carry): HL at the byte before it, carry on BREAK.
TEST_F(RomRoutines, LineInputAt053AReadsAsAt1BBD) {
    // CALL 0x053A; LD (0x9000),HL; PUSH AF; POP BC; LD (0x9002),BC; JR $
    const std::vector<uint8_t> code = {0xCD, 0x3A, 0x05, 0x22, 0x00, 0x90, 0xF5,
                                       0xC1, 0xED, 0x43, 0x02, 0x90, 0x18, 0xFE};
    set_word(0x9000, 0);
    run_code(code, 3);
    rig.type("25\n");
    EXPECT_EQ(word(0x9000), 0x79E8);
    EXPECT_EQ(rig.mem[0x9002] & FLAG_C, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rig.mem + 0x79E9)), "25");
    set_word(0x9000, 0);
    run_code(code, 3);
    rig.type("7");
    rig.press(5, 2, false, true); // CTRL+-: BREAK
    EXPECT_EQ(word(0x9000), 0x79E8);
    EXPECT_EQ(rig.mem[0x9002] & FLAG_C, FLAG_C);
}

// 0x1E5A: the decimal digits at HL as a number in DE, HL after them.
TEST_F(RomRoutines, DigitsAt1E5ABecomeANumberInDE) {
    struct Case {
        const char *text;
        uint16_t value;
        int length; // of what is read
    };
    const Case cases[] = {{"1234X", 1234, 4}, {"7", 7, 1}, {"  42,", 42, 4}, {"65535:", 65535, 5},
                          {"X12", 0, 0},      {"", 0, 0},  {"0009 ", 9, 5},  {"1 2", 12, 3}};
    for (const Case &c : cases) {
        std::memset(rig.mem + 0x9000, 0, 16);
        std::memcpy(rig.mem + 0x9000, c.text, std::strlen(c.text));
        rig.cpu.hl = 0x9000;
        rig.cpu.de = 0xFFFF;
        ASSERT_GE(call(0x1E5A), 0) << c.text;
        EXPECT_EQ(rig.cpu.de, c.value) << c.text;
        EXPECT_EQ(rig.cpu.hl, 0x9000 + c.length) << c.text;
        EXPECT_EQ(rig.cpu.f & FLAG_C, 0) << c.text;
    }
}

TEST_F(RomRoutines, EndGoesBackToThePrompt) {
    cls();
    run_code({0x01, 0x18, 0x1A, 0xC3, 0xAE, 0x19}, 5); // LD BC,0x1A18; JP 0x19AE
    EXPECT_TRUE(rig.wait_for("READY", 20)) << rig.screen();
    rig.type("PRINT 6*7\n");
    EXPECT_TRUE(rig.wait_for(" 42", 50)) << rig.screen();
}

TEST_F(RomRoutines, ToneCycleMovesTheSpeakerTwiceAndKeepsBCAndHL) {
    interrupts(false);
    rig.cpu.hl = 100;
    rig.cpu.d = rig.mem[0x783B];
    rig.cpu.bc = 0x1234;
    const int before = rig.speaker_changes;
    const int64_t t = call(0x3469);
    EXPECT_EQ(rig.speaker_changes - before, 2);
    EXPECT_GE(t, 2 * 26 * 100);
    EXPECT_LE(t, 2 * 26 * 100 + 150);
    EXPECT_EQ(rig.cpu.hl, 100);
    EXPECT_EQ(rig.cpu.bc, 0x1234);
    EXPECT_EQ(rig.latch, rig.mem[0x783B]);
}

// Compiled BASIC plays SOUND p,d from the tables: 0x3469 called E x (B+1)
// times with HL from 0x02CF. That must be SOUND's own note and length.
TEST_F(RomRoutines, SoundTablesGiveTheNotesOfSound) {
    struct Note {
        int pitch, duration;
    };
    for (const Note n : {Note{1, 1}, Note{12, 3}, Note{31, 9}, Note{20, 2}}) {
        const uint16_t units = word(0x02CF + 2 * (n.pitch - 1));
        const int e = rig.mem[0x0361 + n.pitch - 1];
        const int b = rig.mem[0x0321 + n.duration - 1];
        interrupts(false);
        int before = rig.speaker_changes;
        int64_t t = 0;
        for (int i = 0; i < e * (b + 1); i++) {
            rig.cpu.hl = units;
            rig.cpu.d = rig.mem[0x783B];
            const int64_t one = call(0x3469);
            ASSERT_GE(one, 0);
            t += one;
        }
        const int changes = rig.speaker_changes - before;
        // an eighth of a second a duration unit, within 5% (the calls take their time too)
        EXPECT_NEAR(static_cast<double>(t), n.duration * 3579545.0 / 8,
                    n.duration * 3579545.0 / 8 * 0.05)
            << n.pitch << "," << n.duration;
        // SOUND p,d itself: the same number of cycles of the same length
        interrupts(true);
        rig.cpu.pc = 0x1A19;
        ASSERT_TRUE(rig.wait_for("READY", 20));
        before = rig.speaker_changes;
        rig.type("SOUND " + std::to_string(n.pitch) + "," + std::to_string(n.duration) + "\n");
        rig.run_frames(n.duration * 7);
        EXPECT_EQ(rig.speaker_changes - before, changes) << n.pitch << "," << n.duration;
    }
    // the half periods fall with the pitch, an equal-tempered semitone apart
    for (int p = 1; p < 31; p++) {
        const double ratio = static_cast<double>(word(0x02CF + 2 * (p - 1))) / word(0x02CF + 2 * p);
        EXPECT_NEAR(ratio, 1.0595, 0.01) << p;
    }
}

// The frame interrupt as programs use it: they find AF, BC, DE, HL pushed
// under the return address into the handler, and leave through 0x2ED5 or
// pop them themselves.
TEST_F(RomRoutines, InterruptHookSeesExactlyTheFourRegistersPushed) {
    // hook: LD (0x9010),SP; RET
    put(0x9100, {0xED, 0x73, 0x10, 0x90, 0xC9});
    put(0x787D, {0xC3, 0x00, 0x91});
    // the interrupted program: registers set, then JR $
    run_code({0xF3, 0x31, 0x00, 0x8F, 0x3E, 0x11, 0x01, 0x33, 0x22, 0x11, 0x55, 0x44, 0x21, 0x77,
              0x66, 0xFB, 0x18, 0xFE},
             3);
    settle(0x8010);
    const uint16_t sp = word(0x9010);
    ASSERT_EQ(sp, 0x8F00 - 12);
    EXPECT_GE(word(sp), 0x2EB8); // into the handler
    EXPECT_LT(word(sp), 0x2ED5);
    EXPECT_EQ(word(sp + 2), 0x6677);  // HL
    EXPECT_EQ(word(sp + 4), 0x4455);  // DE
    EXPECT_EQ(word(sp + 6), 0x2233);  // BC
    EXPECT_EQ(rig.mem[sp + 9], 0x11); // A
    EXPECT_EQ(word(sp + 10), 0x8010); // the JR $
    EXPECT_EQ(rig.cpu.a, 0x11);
    EXPECT_EQ(rig.cpu.bc, 0x2233);
    EXPECT_EQ(rig.cpu.de, 0x4455);
    EXPECT_EQ(rig.cpu.hl, 0x6677);
    EXPECT_EQ(rig.cpu.sp, 0x8F00);
    // and the way to it is short: a jump, four pushes, the call
    interrupts(true);
    rig.cpu.pc = 0x8010;
    cpu_interrupt(&rig.cpu, 0);
    const int64_t start = rig.cycles;
    while (rig.cpu.pc != 0x9100) cpu_execute(&rig.cpu);
    EXPECT_LE(rig.cycles - start, 13 + 10 + 4 * 11 + 17); // with taking the interrupt
}

TEST_F(RomRoutines, HooksThatLeaveThroughTheHandlerOrReturnThemselves) {
    struct Hook {
        const char *name;
        std::vector<uint8_t> code;
    };
    const Hook hooks[] = {
        // POP HL (the return into the handler); INC (0x9000); JP 0x2ED5
        {"through 0x2ED5", {0xE1, 0x21, 0x00, 0x90, 0x34, 0xC3, 0xD5, 0x2E}},
        // POP HL; INC (0x9000); POP HL; POP DE; POP BC; POP AF; EI; RETI
        {"popping itself",
         {0xE1, 0x21, 0x00, 0x90, 0x34, 0xE1, 0xD1, 0xC1, 0xF1, 0xFB, 0xED, 0x4D}},
    };
    for (const Hook &h : hooks) {
        rig.mem[0x9000] = 0;
        rig.mem[0x7839] = 0;
        put(0x9100, h.code);
        // DI; set the hook; LD SP; registers; EI; then draw: INC (0x7000) forever
        const size_t drawn = rig.video_writes.size();
        run_code({0xF3, 0x21, 0xC3, 0x00, 0x22, 0x7D, 0x78, 0x21, 0x00, 0x91, 0x22,
                  0x7E, 0x78, 0x31, 0x00, 0x8F, 0x3E, 0x11, 0x01, 0x33, 0x22, 0x11,
                  0x55, 0x44, 0x21, 0x00, 0x70, 0xFB, 0x34, 0x18, 0xFD},
                 20);
        settle(0x801C);
        EXPECT_GE(rig.mem[0x9000], 19) << h.name;
        EXPECT_LE(rig.mem[0x9000], 20) << h.name;
        EXPECT_EQ(rig.cpu.sp, 0x8F00) << h.name;
        EXPECT_EQ(rig.cpu.a, 0x11) << h.name;
        EXPECT_EQ(rig.cpu.bc, 0x2233) << h.name;
        EXPECT_EQ(rig.cpu.de, 0x4455) << h.name;
        EXPECT_EQ(rig.cpu.hl, 0x7000) << h.name;
        EXPECT_TRUE(rig.cpu.pc >= 0x801C && rig.cpu.pc <= 0x801E) << h.name << " " << rig.cpu.pc;
        // the handler's own work was skipped, and the program kept drawing
        EXPECT_EQ(rig.mem[0x7839] & 1, 0) << h.name;
        EXPECT_GT(rig.video_writes.size() - drawn, 10000u) << h.name;
        // the hook back to RET and BASIC entered again: the machine runs on
        rig.mem[0x787D] = 0xC9;
        rig.cpu.pc = 0x1A19;
        ASSERT_TRUE(rig.wait_for("READY", 50)) << h.name;
        rig.type("CLS\n");
        rig.type("PRINT 6*7\n");
        EXPECT_TRUE(rig.wait_for(" 42", 50)) << h.name << "\n" << rig.screen();
        EXPECT_EQ(rig.mem[0x7839] & 1, 1) << "set by the handler's own work";
    }
}

TEST_F(RomRoutines, HooksAndFixedBytesProgramsRelyOn) {
    EXPECT_EQ(rig.mem[0x0000], 0xF3); // DI
    for (uint16_t a : {0x787D, 0x79AC, 0x79B2, 0x79C1, 0x79C4}) EXPECT_EQ(rig.mem[a], 0xC9) << a;
    // loaders write their own hooks there (here a RET of the loader's at
    // 0x8000): BASIC goes on as before
    put(0x8000, {0xC9});
    for (uint16_t a : {0x79AC, 0x79B2, 0x79C1, 0x79C4}) put(a, {0xC3, 0x00, 0x80});
    rig.type("10 FOR I=1 TO 3:PRINT I;:NEXT\n");
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for(" 1  2  3", 100)) << rig.screen();
    // and the bytes programs overwrite while running change nothing
    put(0x7823, {0xAA, 0xBB, 0xCC});
    rig.mem[0x7818] = 1;
    rig.mem[0x7841] = 0;
    rig.type("RUN\n");
    rig.run_frames(20);
    rig.type("PRINT 2+2\n");
    EXPECT_TRUE(rig.wait_for(" 4", 100)) << rig.screen();
}

} // namespace
