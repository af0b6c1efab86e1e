// The typist against the free ROM image on the processor core: a long
// listing typed through the key matrix must be stored exactly as the
// interpreter stores the same lines, with no key lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/typist.h"
#include "tests/rom/basic_host.h"
#include "tests/rom/rom_rig.h"

namespace {

constexpr double FRAMES_PER_SECOND = 50.0;
// Reads of the keyboard in a frame that show the ROM waiting for a key.
constexpr uint32_t POLLING_READS = 16;

// Every character the keyboard can type, and doubled letters and digits.
const char typable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;-!\"#$%&'()@=+*<>?/^\\[]";

// About `bytes` of listing in lines of at most 63 characters (the line
// editor's limit), numbered 10, 20, ...; a fixed pseudo-random sequence.
std::vector<std::string> listing_lines(size_t bytes) {
    std::vector<std::string> lines;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    size_t total = 0;
    for (int number = 10; total < bytes; number += 10) {
        std::string line = std::to_string(number) + " ";
        const size_t length = 30 + next(34);
        while (line.size() < length) {
            char c = typable[next(sizeof typable - 1)];
            line += c;
            if (next(6) == 0 && line.size() < length) line += c; // doubled
        }
        line.resize(length);
        total += line.size() + 1;
        lines.push_back(line);
    }
    return lines;
}

class TypistRom : public ::testing::Test {
  protected:
    RomRig rig;
    TypistTiming saved = typist_timing;

    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
        ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
    }
    void TearDown() override {
        typist_stop();
        typist_timing = saved;
    }

    // Types through the typist, one frame at a time as the frame loop does;
    // the number of frames until it is idle. For every RETURN, how many
    // frames from its press the ROM was busy (not polling the keyboard),
    // against how many the typist left it, into *busy and *allowed.
    int type(const std::string &text, std::vector<int> *busy = nullptr,
             std::vector<int> *allowed = nullptr) {
        static const uint8_t no_key[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        typist_append(text);
        int frames = 0, line_chars = 0, busy_frames = -1;
        bool any_before = false;
        while (typist_busy() && frames < 1000000) {
            std::memcpy(rig.keys, no_key, sizeof rig.keys);
            typist_frame(rig.keys);
            const bool any_key = std::memcmp(rig.keys, no_key, sizeof no_key) != 0;
            if (any_key && !any_before) { // a press begins
                if (!(rig.keys[6] & 0x04)) {
                    busy_frames = 0;
                    if (allowed)
                        allowed->push_back(typist_timing.hold_frames - 1 +
                                           typist_return_frames(line_chars));
                    line_chars = 0;
                } else {
                    line_chars++;
                }
            }
            any_before = any_key;
            const uint32_t reads = rig.keyboard_reads;
            rig.run_frames(1);
            frames++;
            // From a RETURN's press to the first frame of polling after it.
            if (busy_frames >= 0) {
                if (rig.keyboard_reads - reads >= POLLING_READS && busy_frames > 0) {
                    if (busy) busy->push_back(busy_frames);
                    busy_frames = -1;
                } else {
                    busy_frames++;
                }
            }
        }
        std::memcpy(rig.keys, no_key, sizeof rig.keys);
        return frames;
    }

    uint16_t word(uint16_t a) const { return uint16_t(rig.mem[a] | rig.mem[a + 1] << 8); }

    // The program as the machine holds it after the lines were typed, against
    // the interpreter's own store of the same lines; "" when they agree.
    std::string program_difference(const std::vector<std::string> &lines) {
        basic_host_reset(0x8FFF);
        for (const std::string &line : lines) basic_host_run(line);
        const uint16_t start = PROG_DEFAULT;
        const uint16_t want_end = uint16_t(vz_mem[V_PROG_END] | vz_mem[V_PROG_END + 1] << 8);
        const uint16_t end = word(V_PROG_END);
        if (end != want_end)
            return "program ends at " + std::to_string(end) + ", not " + std::to_string(want_end);
        for (uint16_t a = start; a < end; a++)
            if (rig.mem[a] != vz_mem[a]) return "first difference at " + std::to_string(a);
        return "";
    }

    static std::string joined(const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &line : lines) text += line + "\n";
        return text;
    }
};

TEST_F(TypistRom, TwoKilobyteListingIsStoredWithNoKeyLostOrDoubled) {
    const std::vector<std::string> lines = listing_lines(2048);
    const std::string text = joined(lines);
    ASSERT_GE(text.size(), 2048u);
    std::vector<int> busy, allowed;
    const int frames = type(text, &busy, &allowed);
    EXPECT_EQ(program_difference(lines), "") << rig.screen();
    EXPECT_EQ(typist_counts().skipped, 0u);
    EXPECT_EQ(typist_counts().typed, text.size());
    const double rate = double(text.size()) * FRAMES_PER_SECOND / frames;
    printf("typist: %zu characters in %d frames, %.1f characters per emulated second\n",
           text.size(), frames, rate);
    RecordProperty("characters_per_emulated_second", int(rate));

    // The pause after each RETURN is well over what the ROM took to store
    // the line.
    ASSERT_EQ(busy.size(), lines.size());
    ASSERT_EQ(allowed.size(), lines.size());
    int longest = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        longest = std::max(longest, busy[i]);
        EXPECT_GE(allowed[i] * 2, busy[i] * 3)
            << "line " << lines[i] << ": busy " << busy[i] << " frames, allowed " << allowed[i];
    }
    printf("typist: the ROM stored a line in at most %d frames\n", longest);
}

// Without the pause after RETURN the ROM is still storing a long line when
// the next keys come, and some are lost: the pause is needed.
TEST_F(TypistRom, WithoutThePauseAfterReturnKeysAreLost) {
    const std::vector<std::string> lines = listing_lines(1024);
    typist_timing.return_frames = 0;
    typist_timing.return_chars_per_frame = 1000;
    type(joined(lines));
    EXPECT_NE(program_difference(lines), "");
}

TEST_F(TypistRom, ShiftedSymbolsAndLowerCaseReachTheInputLine) {
    const std::string typed = "print \"a,b\";!#$%&'()@=+*<>?/^\\[]:;-.";
    type(typed);
    std::string upper = typed;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rig.mem + 0x79E9), upper.size()), upper);
}

// A line that runs for longer than any fixed pause (a loop here; a disk
// word with interrupts off is the same): the next line is typed only once
// the ROM reads the whole keyboard again, and none of it is lost.
TEST_F(TypistRom, TheNextLineWaitsUntilTheRomReadsTheKeyboardAgain) {
    static const uint8_t no_key[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    typist_append(std::string("FOR I=1 TO 3000:NEXT\nPRINT 12345\n"));
    bool polled = false;
    int frames = 0;
    for (; typist_busy() && frames < 20000; frames++) {
        std::memcpy(rig.keys, no_key, sizeof rig.keys);
        typist_frame(rig.keys, polled);
        const uint32_t reads = rig.keyboard_reads;
        rig.keyboard_rows = 0;
        rig.run_frames(1);
        polled = typist_keyboard_polled(rig.keyboard_reads - reads, rig.keyboard_rows);
    }
    std::memcpy(rig.keys, no_key, sizeof rig.keys);
    ASSERT_FALSE(typist_busy());
    // Long enough for the loop to outlast the fixed pause many times over.
    EXPECT_GT(frames, 4 * typist_return_frames(20)) << rig.screen();
    rig.run_frames(10);
    const int typed = rig.find_row("PRINT 12345");
    ASSERT_GE(typed, 0) << rig.screen();
    ASSERT_LT(typed, 15) << rig.screen();
    EXPECT_EQ(rig.row(typed + 1), " 12345") << rig.screen();
}

// The rule itself: many reads covering every row, and not a row or two.
TEST(TypistPolling, WholeKeyboardScansCountAndBreakChecksDoNot) {
    struct Case {
        uint32_t reads;
        uint8_t rows;
        bool polled;
    } cases[] = {{400, 0xFF, true},   {16, 0xFF, true},    {15, 0xFF, false},
                 {5000, 0x02, false}, {5000, 0xA2, false}, {0, 0x00, false}};
    for (const Case &c : cases)
        EXPECT_EQ(typist_keyboard_polled(c.reads, c.rows), c.polled)
            << c.reads << " " << int(c.rows);
}

} // namespace
