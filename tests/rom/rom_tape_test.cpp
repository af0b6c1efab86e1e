// The free ROM's cassette on the processor core: CSAVE through the rig's
// recorder read back by an independent decoder, tapes from an independent
// encoder (off speed, short leaders, several recordings, bad sums,
// machine code) through CLOAD, CRUN and VERIFY.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/rom/rom_rig.h"
#include "tests/rom/tape_wave.h"

namespace {

// Each test boots a fresh ROM in the rig and drives it as a user would, by typing commands and
// reading the screen. Signals go both ways: csave() captures what the ROM writes, while load()
// plays samples, either captured ones or ones made from a TapeRecording. Results are then judged
// by the screen text, by the bytes in the rig's memory and by running the program that was loaded.
constexpr uint8_t TOKEN_PRINT = 0xB2, TOKEN_TIMES = 0xCF;

// 10 PRINT "<text>";6*7 as the machine stores it from 0x7AE9.
std::vector<uint8_t> basic_program(const std::string &text) {
    std::vector<uint8_t> p = {0, 0, 10, 0, TOKEN_PRINT, ' ', '"'};
    p.insert(p.end(), text.begin(), text.end());
    const std::vector<uint8_t> tail = {'"', ';', '6', TOKEN_TIMES, '7', 0};
    p.insert(p.end(), tail.begin(), tail.end());
    // The link to the next line is the address after the line's final 0. With the text X the line
    // is 14 bytes long, so the link is 0x7AF7.
    const uint16_t next = static_cast<uint16_t>(0x7AE9 + p.size());
    p[0] = static_cast<uint8_t>(next);
    p[1] = static_cast<uint8_t>(next >> 8);
    p.push_back(0);
    p.push_back(0);
    return p;
}

// Type and start address keep the defaults of TapeRecording; the machine code test sets both
// itself.
TapeRecording basic_recording(const std::string &name, const std::string &text) {
    TapeRecording r;
    r.name = name;
    r.bytes = basic_program(text);
    return r;
}

class RomTape : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
        ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    }
    // Reads a 16-bit value stored low byte first: F7 at a and 7A at a + 1 give 0x7AF7.
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    // CSAVE "name" into the rig's recorder, until the prompt after it.
    void csave(const std::string &name) {
        // Recording is on before the command is typed, so the start of the leader is not lost.
        rig.recording = true;
        rig.type("CSAVE \"" + name + "\"\n");
        // The prompt must follow the command directly, so an error message in between is not taken
        // for success.
        const std::string done = "CSAVE \"" + name + "\"\nREADY";
        for (int i = 0; i < 3000 && rig.screen().find(done) == std::string::npos; i++)
            rig.run_frames(1);
        rig.recording = false;
        // A failed ASSERT leaves only this helper, not the test that called it, which is why
        // callers wrap csave() in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(rig.screen().find(done), std::string::npos) << rig.screen();
        ASSERT_GT(rig.tape.size(), 1000u);
    }
    // Clears the screen, types the command and plays the samples from
    // their start until the text is on the screen.
    bool load(const std::string &command, const std::vector<uint8_t> &samples,
              const std::string &until) {
        rig.type("CLS\n");
        rig.type(command + "\n");
        // The samples may be rig.tape itself, when a test plays back what it has just saved;
        // assigning a vector to itself leaves it as it was.
        rig.tape = samples;
        rig.play_pos = 0;
        rig.playing = true;
        for (int i = 0; i < 2000 && rig.screen().find(until) == std::string::npos; i++)
            rig.run_frames(1);
        return rig.screen().find(until) != std::string::npos;
    }
};

TEST_F(RomTape, CsaveWritesTheMachinesFormat) {
    rig.type("10 PRINT \"FORMAT\";6*7\n");
    rig.type("20 FOR I=1 TO 9:NEXT\n");
    ASSERT_NO_FATAL_FAILURE(csave("HELLO"));
    TapeCycles cycles;
    std::vector<TapeDecoded> found = tape_wave_decode(rig.tape, &cycles);
    ASSERT_EQ(found.size(), 1u);
    const TapeDecoded &d = found[0];
    EXPECT_EQ(d.recording.type, 0xF0);
    EXPECT_EQ(d.recording.name, "HELLO");
    // The words at 0x78A4 and 0x78F9 bound the program in memory, the second being one past its
    // last byte, so the recording must cover exactly that range.
    EXPECT_EQ(d.recording.start, word(0x78A4));
    EXPECT_EQ(d.recording.start + d.recording.bytes.size(), word(0x78F9));
    EXPECT_EQ(d.recording.bytes,
              std::vector<uint8_t>(rig.mem + word(0x78A4), rig.mem + word(0x78F9)));
    EXPECT_TRUE(d.sum_ok);
    EXPECT_GE(d.leader, 100);
    // about 0.54 ms and 1.13 ms, as the machine writes them
    EXPECT_GT(cycles.short_min, 0.54 * 0.85);
    // With 15 percent either way, short cycles lie between 0.459 and 0.621 ms and long ones
    // between about 0.96 and 1.30 ms, so the two ranges can't meet.
    EXPECT_LT(cycles.short_max, 0.54 * 1.15);
    EXPECT_GT(cycles.long_min, 1.13 * 0.85);
    EXPECT_LT(cycles.long_max, 1.13 * 1.15);
}

TEST_F(RomTape, CsaveNewCloadRunThroughTheCassetteShapes) {
    rig.type("10 PRINT \"TAPE\";6*7\n");
    ASSERT_NO_FATAL_FAILURE(csave("T"));
    // NEW empties memory, so the program that RUN starts can only have come from the tape.
    rig.type("NEW\n");
    ASSERT_TRUE(load("CLOAD", rig.tape, "FOUND T\nREADY")) << rig.screen();
    rig.type("RUN\n");
    ASSERT_TRUE(rig.wait_for("TAPE 42", 100)) << rig.screen();
}

TEST_F(RomTape, CrunLoadsFromTheCassetteAndRuns) {
    rig.type("10 PRINT \"CR\";A+6*7\n");
    ASSERT_NO_FATAL_FAILURE(csave("C"));
    // a different program and a variable, both gone after CRUN
    rig.type("NEW\n");
    rig.type("10 PRINT \"OTHER\"\n");
    // If A outlived CRUN, the sum would print as 142 and the wait for CR 42 would fail.
    rig.type("A=100\n");
    ASSERT_TRUE(load("CRUN", rig.tape, "CR 42")) << rig.screen();
    EXPECT_GE(rig.find_row("FOUND C"), 0) << rig.screen();
    // Looks for OTHER alone on a row, as the old program would print it.
    EXPECT_EQ(rig.screen().find("\nOTHER\n"), std::string::npos) << rig.screen();
}

TEST_F(RomTape, VerifyComparesTheRecordingWithTheProgram) {
    rig.type("10 PRINT \"SAME\"\n");
    ASSERT_NO_FATAL_FAILURE(csave("V"));
    const std::vector<uint8_t> recorded = rig.tape;
    ASSERT_TRUE(load("VERIFY \"V\"", recorded, "FOUND V\nREADY")) << rig.screen();
    rig.type("10 PRINT \"SAMF\"\n"); // one byte differs
    ASSERT_TRUE(load("VERIFY \"V\"", recorded, "FOUND V\n?TP ERROR")) << rig.screen();
    // VERIFY must only compare: the changed line has to be still in memory. The CLS in load() has
    // wiped the typed line, so the text found here comes from LIST.
    rig.type("LIST\n");
    EXPECT_TRUE(rig.wait_for("10 PRINT \"SAMF\"", 50)) << rig.screen();
    rig.type("10 PRINT \"SAME\"\n");
    rig.type("20 END\n"); // longer in memory
    ASSERT_TRUE(load("VERIFY \"V\"", recorded, "FOUND V\n?TP ERROR")) << rig.screen();
    // A line number alone deletes that line, which makes memory equal to the recording again.
    rig.type("20\n");
    ASSERT_TRUE(load("VERIFY", recorded, "FOUND V\nREADY")) << rig.screen();
}

TEST_F(RomTape, LoadsTapesOffSpeedAndWithShortOrLongLeaders) {
    const struct {
        double speed;
        int leader;
    } cases[] = {{1.0, 128}, {1.05, 128}, {0.95, 128}, {1.0, 40}, {1.05, 40}, {0.95, 255}};
    for (const auto &c : cases) {
        // The text names the case, for example S100L128, so the output of RUN shows that this
        // case's tape was loaded.
        const std::string text =
            "S" + std::to_string(static_cast<int>(c.speed * 100)) + "L" + std::to_string(c.leader);
        rig.type("NEW\n");
        TapeWaveOptions o;
        o.speed = c.speed;
        o.leader = c.leader;
        ASSERT_TRUE(
            load("CLOAD", tape_wave_encode({basic_recording("WAV", text)}, o), "FOUND WAV\nREADY"))
            << text << "\n"
            << rig.screen();
        rig.type("RUN\n");
        EXPECT_TRUE(rig.wait_for(text + " 42", 100)) << rig.screen();
    }
}

TEST_F(RomTape, CloadWithANamePassesOverOtherRecordings) {
    // a name longer than a row stays in its row
    const std::string long_name(40, 'L');
    const std::vector<uint8_t> tape =
        tape_wave_encode({basic_recording("OTHER", "NOT THIS"), basic_recording(long_name, "LONG"),
                          basic_recording("WANT", "THIS ONE")});
    ASSERT_TRUE(load("CLOAD \"WANT\"", tape, "FOUND WANT\nREADY")) << rig.screen();
    // FOUND and its blank take 6 of the row's 32 columns, which leaves 26 for the name; the rest
    // of the 40 letters must not spill onto the next row.
    EXPECT_NE(rig.screen().find("CLOAD \"WANT\"\nFOUND OTHER\nFOUND " + long_name.substr(0, 26) +
                                "\nFOUND WANT\n"),
              std::string::npos)
        << rig.screen();
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("THIS ONE 42", 100)) << rig.screen();
    // without a name, the first one
    ASSERT_TRUE(load("CLOAD", tape, "FOUND OTHER\nREADY")) << rig.screen();
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("NOT THIS 42", 100)) << rig.screen();
}

TEST_F(RomTape, ABadSumStopsWithAnErrorAndNoProgram) {
    TapeWaveOptions o;
    o.bad_sum = true;
    ASSERT_TRUE(load("CLOAD", tape_wave_encode({basic_recording("BAD", "BROKEN")}, o),
                     "FOUND BAD\n?TP ERROR"))
        << rig.screen();
    EXPECT_TRUE(rig.wait_for("READY", 20));
    // An empty program is just its two closing zeros, so its end lies 2 past its start.
    EXPECT_EQ(word(0x78F9), word(0x78A4) + 2);
}

TEST_F(RomTape, MachineCodeLoadsAtItsAddressAndCrunStartsIt) {
    // LD HL,msg: JP 0x28A7 (print, and back to BASIC through its RET)
    TapeRecording code;
    code.type = 0xF1;
    code.name = "MC";
    code.start = 0x8800;
    // The two instructions take 6 bytes, so the message starts at 0x8806, the address loaded into
    // HL; the last 0 ends the text.
    code.bytes = {0x21, 0x06, 0x88, 0xC3, 0xA7, 0x28, 'M', 'C', ' ', 'R', 'A', 'N', 0};
    const std::vector<uint8_t> tape = tape_wave_encode({code});
    rig.type("10 PRINT \"KEPT\"\n");
    ASSERT_TRUE(load("CLOAD", tape, "FOUND MC\nREADY")) << rig.screen();
    EXPECT_EQ(std::vector<uint8_t>(rig.mem + 0x8800, rig.mem + 0x8800 + code.bytes.size()),
              code.bytes);
    // CLOAD must put the code in place without starting it.
    EXPECT_LT(rig.find_row("MC RAN"), 0) << rig.screen();
    // Wipes the code so that CRUN has to load it again and can't run what CLOAD left there.
    std::memset(rig.mem + 0x8800, 0, code.bytes.size());
    ASSERT_TRUE(load("CRUN", tape, "FOUND MC\nMC RAN")) << rig.screen();
    EXPECT_TRUE(rig.wait_for("READY", 50)) << rig.screen();
    // The BASIC program typed at the start must outlast both loads, since machine code goes to its
    // own address.
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("KEPT", 50)) << rig.screen();
}

TEST_F(RomTape, BreakEndsTheWaitForATape) {
    rig.type("10 PRINT \"KEPT\"\n");
    rig.type("CLOAD\n");
    // No tape is started here, so these frames leave CLOAD waiting for a signal before the key is
    // pressed.
    rig.run_frames(20);
    ASSERT_LT(rig.find_row("BREAK"), 0) << rig.screen();
    rig.press(5, 2, false, true); // CTRL+-
    ASSERT_TRUE(rig.wait_for("BREAK", 20)) << rig.screen();
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("KEPT", 50)) << rig.screen();
}

} // namespace
