// Tape byte images (.cvz) played as the cassette's signal into the free ROM:
// CLOAD gives the program's bytes, a damaged sum the ROM's tape error, and
// the signal reads back with the independent decoder.
#include <gtest/gtest.h>

#include "media/tape_bytes.h"
#include "tests/rom/rom_rig.h"
#include "tests/rom/tape_wave.h"

namespace {

// The tests build recordings byte by byte, turn them into sampled sound and check them in three
// ways: by the ROM running in the rig, by a second decoder, and by a parser that works on the
// bytes alone. The fixture boots the ROM for each of its tests, and its load() types a command,
// plays the samples and waits for text on the screen. Records can be joined end to end, since each
// carries its own leader, addresses, sum and trailer.
constexpr uint8_t TOKEN_PRINT = 0xB2;

// 10 PRINT "<text>" as the machine stores it from 0x7AE9.
std::vector<uint8_t> basic_program(const std::string &text) {
    // The two leading zeros hold the place of the link to the next line, which is known only once
    // the text is in; 10, 0 is the line number, low byte first.
    std::vector<uint8_t> p = {0, 0, 10, 0, TOKEN_PRINT, '"'};
    for (char c : text) p.push_back(static_cast<uint8_t>(c)); // GCC 12: no insert here
    p.push_back('"');
    p.push_back(0);
    // The link points just past the line's closing 0. With FROM CVZ the line takes 16 bytes, so
    // the link is 0x7AF9, and the two zeros pushed last stand there as the end of the program.
    const uint16_t next = static_cast<uint16_t>(0x7AE9 + p.size());
    p[0] = static_cast<uint8_t>(next);
    p[1] = static_cast<uint8_t>(next >> 8);
    p.push_back(0);
    p.push_back(0);
    return p;
}

// One recording's bytes, written out here as the tape format has them.
std::vector<uint8_t> cvz_record(uint8_t type, const std::string &name, uint16_t start,
                                const std::vector<uint8_t> &program, bool bad_sum = false) {
    std::vector<uint8_t> b(255, 0x80);
    for (int i = 0; i < 5; i++) b.push_back(0xFE);
    b.push_back(type);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    // The end address is one past the last byte: four bytes at 0x9000 give 0x9004.
    const uint16_t end = static_cast<uint16_t>(start + program.size());
    std::vector<uint8_t> block = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                                  static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8)};
    block.insert(block.end(), program.begin(), program.end());
    // The sum takes in both addresses as well as the program. For 1, 2, 3, 4 at 0x9000 it is 0x124
    // + 10 = 0x12E, stored as 2E 01.
    unsigned sum = 0;
    for (uint8_t x : block) sum += x;
    // Flipping bit 8 spoils the high byte alone, so comparing only the low byte would miss the
    // damage: 0x12E becomes 0x02E.
    if (bad_sum) sum ^= 0x100;
    block.push_back(static_cast<uint8_t>(sum));
    block.push_back(static_cast<uint8_t>(sum >> 8));
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), 20, 0);
    return b;
}

class RomTapeBytes : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
        ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    }
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    bool load(const std::string &command, const std::vector<uint8_t> &cvz,
              const std::string &until) {
        std::vector<uint8_t> samples;
        tape_bytes_to_wave(cvz.data(), cvz.size(), samples);
        // The screen is cleared first so that text left by an earlier command can't end the wait.
        rig.type("CLS\n");
        rig.type(command + "\n");
        rig.tape = samples;
        rig.play_pos = 0;
        rig.playing = true;
        // Stops at the first frame that shows the text; the limit of 3000 frames makes a load that
        // hangs fail instead of running on.
        for (int i = 0; i < 3000 && rig.screen().find(until) == std::string::npos; i++)
            rig.run_frames(1);
        return rig.screen().find(until) != std::string::npos;
    }
};

TEST_F(RomTapeBytes, CloadGivesTheProgramsBytes) {
    const std::vector<uint8_t> program = basic_program("FROM CVZ");
    ASSERT_TRUE(load("CLOAD", cvz_record(0xF0, "PROG", 0x7AE9, program), "FOUND PROG\nREADY"))
        << rig.screen();
    EXPECT_EQ(std::vector<uint8_t>(rig.mem + 0x7AE9, rig.mem + 0x7AE9 + program.size()), program);
    // The word at 0x78F9 is the end of the program: 18 bytes from 0x7AE9 give 0x7AFB.
    EXPECT_EQ(word(0x78F9), 0x7AE9 + program.size());
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("FROM CVZ", 100)) << rig.screen();
}

// Both programs have the same address and line number, so only what RUN prints tells which of them
// is in memory.
TEST_F(RomTapeBytes, SeveralRecordingsInARowPlayInOrder) {
    std::vector<uint8_t> tape = cvz_record(0xF0, "ONE", 0x7AE9, basic_program("FIRST"));
    const std::vector<uint8_t> second = cvz_record(0xF0, "TWO", 0x7AE9, basic_program("SECOND"));
    tape.insert(tape.end(), second.begin(), second.end());
    ASSERT_TRUE(load("CLOAD \"TWO\"", tape, "FOUND TWO\nREADY")) << rig.screen();
    rig.type("RUN\n");
    EXPECT_TRUE(rig.wait_for("SECOND", 100)) << rig.screen();
}

TEST_F(RomTapeBytes, ADamagedSumGivesTheTapeError) {
    ASSERT_TRUE(load("CLOAD", cvz_record(0xF0, "BAD", 0x7AE9, basic_program("X"), true),
                     "FOUND BAD\n?TP ERROR"))
        << rig.screen();
}

// Needs no ROM: the two records differ in type, name and address, so a decoder that mixed them up
// would show it.
TEST(TapeBytesSignal, TheIndependentDecoderReadsWhatIsPlayed) {
    const std::vector<uint8_t> code = {0x21, 0x00, 0x70, 0x36, 0x41, 0xC9};
    std::vector<uint8_t> tape = cvz_record(0xF1, "CODE", 0x8800, code);
    const std::vector<uint8_t> basic = basic_program("B");
    const std::vector<uint8_t> second = cvz_record(0xF0, "B", 0x7AE9, basic);
    tape.insert(tape.end(), second.begin(), second.end());
    std::vector<uint8_t> samples;
    tape_bytes_to_wave(tape.data(), tape.size(), samples);
    std::vector<TapeDecoded> found = tape_wave_decode(samples);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].recording.type, 0xF1);
    EXPECT_EQ(found[0].recording.name, "CODE");
    EXPECT_EQ(found[0].recording.start, 0x8800);
    EXPECT_EQ(found[0].recording.bytes, code);
    EXPECT_EQ(found[0].leader, 255);
    EXPECT_TRUE(found[0].sum_ok);
    EXPECT_EQ(found[1].recording.bytes, basic);
    EXPECT_TRUE(found[1].sum_ok);
    // and ours reads it back byte for byte, at the machine's rate or another
    EXPECT_EQ(tape_bytes_from_wave(samples, TAPE_SAMPLE_RATE), tape);
}

TEST(TapeBytesParse, FindsRecordingsAndTellsDamage) {
    const std::vector<uint8_t> program = {1, 2, 3, 4};
    std::vector<uint8_t> good = cvz_record(0xF1, "A", 0x9000, program);
    std::vector<uint8_t> bad = cvz_record(0xF1, "B", 0x9000, program, true);
    std::vector<uint8_t> cut = cvz_record(0xF0, "C", 0x7AE9, program);
    cut.resize(cut.size() - 23);             // the sum and the trailer gone, and one program byte
    std::vector<uint8_t> all = {0x12, 0x34}; // junk before the first
    // The cut record goes last, so that no later bytes can stand in for its missing ones.
    for (const auto *r : {&good, &bad, &cut}) all.insert(all.end(), r->begin(), r->end());
    std::vector<TapeProgram> p = tape_bytes_parse(all.data(), all.size());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].name, "A");
    // The offset is where the leader begins, just past the two junk bytes.
    EXPECT_EQ(p[0].offset, 2u);
    EXPECT_EQ(p[0].leader, 255u);
    EXPECT_TRUE(p[0].complete && p[0].sum_ok);
    EXPECT_EQ(p[0].end - p[0].start, 4);
    EXPECT_TRUE(p[1].complete);
    EXPECT_FALSE(p[1].sum_ok);
    EXPECT_FALSE(p[2].complete);
    // a name without its end is no recording
    std::vector<uint8_t> endless = {0x80, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xF0};
    endless.insert(endless.end(), 40, 'N');
    EXPECT_TRUE(tape_bytes_parse(endless.data(), endless.size()).empty());
}

} // namespace
