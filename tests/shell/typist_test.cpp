// The typist: which key each character is, and the key presses frame by
// frame as the matrix shows them.
#include "shell/typist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Where a character is expected in the matrix: row 0 to 7, bit 0 to 5, and whether SHIFT goes with
// it. '5' and '%' share row 3 bit 0 and differ in shift alone.
struct KeyCase {
    char c;
    uint8_t row;
    uint8_t bit;
    bool shift;
};

// The machine's key legends: the plain keys, then the SHIFT symbols.
const KeyCase legend_cases[] = {
    {'T', 0, 0, 0},
    {'W', 0, 1, 0},
    {'E', 0, 3, 0},
    {'Q', 0, 4, 0},
    {'R', 0, 5, 0},
    {'G', 1, 0, 0},
    {'S', 1, 1, 0},
    {'D', 1, 3, 0},
    {'A', 1, 4, 0},
    {'F', 1, 5, 0},
    {'B', 2, 0, 0},
    {'X', 2, 1, 0},
    {'C', 2, 3, 0},
    {'Z', 2, 4, 0},
    {'V', 2, 5, 0},
    {'5', 3, 0, 0},
    {'2', 3, 1, 0},
    {'3', 3, 3, 0},
    {'1', 3, 4, 0},
    {'4', 3, 5, 0},
    {'N', 4, 0, 0},
    {'.', 4, 1, 0},
    {',', 4, 3, 0},
    {' ', 4, 4, 0},
    {'M', 4, 5, 0},
    {'6', 5, 0, 0},
    {'9', 5, 1, 0},
    {'-', 5, 2, 0},
    {'8', 5, 3, 0},
    {'0', 5, 4, 0},
    {'7', 5, 5, 0},
    {'Y', 6, 0, 0},
    {'O', 6, 1, 0},
    {'\n', 6, 2, 0},
    {'I', 6, 3, 0},
    {'P', 6, 4, 0},
    {'U', 6, 5, 0},
    {'H', 7, 0, 0},
    {'L', 7, 1, 0},
    {':', 7, 2, 0},
    {'K', 7, 3, 0},
    {';', 7, 4, 0},
    {'J', 7, 5, 0},
    // SHIFT
    {'%', 3, 0, 1},
    {'"', 3, 1, 1},
    {'#', 3, 3, 1},
    {'!', 3, 4, 1},
    {'$', 3, 5, 1},
    {'^', 4, 0, 1},
    {'>', 4, 1, 1},
    {'<', 4, 3, 1},
    {'\\', 4, 5, 1},
    {'&', 5, 0, 1},
    {')', 5, 1, 1},
    {'=', 5, 2, 1},
    {'(', 5, 3, 1},
    {'@', 5, 4, 1},
    {'\'', 5, 5, 1},
    {'[', 6, 3, 1},
    {']', 6, 4, 1},
    {'?', 7, 1, 1},
    {'*', 7, 2, 1},
    {'/', 7, 3, 1},
    {'+', 7, 4, 1},
    // Typed as some other character's key.
    {'a', 1, 4, 0},
    {'z', 2, 4, 0},
    {'m', 4, 5, 0},
    {'\t', 4, 4, 0},
    {'\r', 6, 2, 0},
};

TEST(TypistKeys, EveryCharacterTheKeyboardCarriesHasItsLegendsKey) {
    for (const KeyCase &c : legend_cases) {
        // 0xEE is neither a valid row nor a single-bit mask, so either of them left unset fails
        // the checks below.
        TypistKey key = {0xEE, 0xEE, 0xEE};
        ASSERT_TRUE(typist_key_for(c.c, &key)) << "'" << c.c << "'";
        EXPECT_EQ(key.row, c.row) << "'" << c.c << "'";
        // The table holds a bit number, the typist a mask: bit 5 is 0x20.
        EXPECT_EQ(key.mask, 1u << c.bit) << "'" << c.c << "'";
        EXPECT_EQ(key.shift != 0, c.shift) << "'" << c.c << "'";
    }
}

TEST(TypistKeys, EveryPrintableCharacterIsTypableExceptThoseWithoutALegend) {
    const std::string untypable = "_`{|}~";
    for (int c = 0x20; c < 0x7F; c++) {
        TypistKey key;
        // find() gives npos for a character that is not in the list, so the right side is true
        // exactly for those that must have a key.
        EXPECT_EQ(typist_key_for(char(c), &key), untypable.find(char(c)) == std::string::npos)
            << "'" << char(c) << "'";
    }
    // Tab, line feed and carriage return (0x09, 0x0A, 0x0D) are left out because they do have
    // keys. From 0x80 on, char(c) is negative where char is signed, and must be refused all the
    // same.
    for (int c : {0x00, 0x01, 0x08, 0x0B, 0x0C, 0x1B, 0x7F, 0x80, 0xA3, 0xC3, 0xFF}) {
        TypistKey key;
        EXPECT_FALSE(typist_key_for(char(c), &key)) << c;
    }
}

// One frame's matrix as a short text: "-" for no key, else the held keys
// as row:bit, SHIFT as S.
std::string frame_keys(const uint8_t *rows) {
    // Keys are listed by row, then bit, whatever order they went down in, so SHIFT (row 2 bit 2)
    // comes before a key of row 3: "S 3:1". Bits 6 and 7 are not looked at.
    std::string s;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 6; b++)
            if (!(rows[r] & (1 << b))) {
                if (!s.empty()) s += ' ';
                s += (r == 2 && b == 2) ? std::string("S")
                                        : std::to_string(r) + ":" + std::to_string(b);
            }
    return s.empty() ? "-" : s;
}

// Runs the typist without a machine: text goes in through typist_append(), and each typist_frame()
// call marks the keys of one frame in a matrix. The queue and typist_timing are global, so both
// are put back around each test.
class TypistFrames : public ::testing::Test {
  protected:
    // Copied when the fixture object is built, before the test body changes the timing; GoogleTest
    // builds a new one for each test.
    TypistTiming saved = typist_timing;
    void SetUp() override { typist_stop(); }
    void TearDown() override {
        typist_stop();
        typist_timing = saved;
    }

    // The matrix of every frame until the typist is idle, from `held` each
    // frame (the host keys entered before it).
    static std::vector<std::string> frames(const std::string &text, uint8_t held_row = 0xFF,
                                           int limit = 10000) {
        // Adds to what is already queued, so a test may append text of its own before calling
        // this.
        typist_append(text);
        std::vector<std::string> out;
        // The limit ends the loop if the typist never goes idle; the comparison of the frames then
        // fails instead of the test hanging.
        while (typist_busy() && int(out.size()) < limit) {
            uint8_t rows[8];
            // A fresh matrix every frame, as the typist presses keys by clearing bits: in a reused
            // one, released keys would still look held.
            std::memset(rows, 0xFF, sizeof rows);
            rows[0] = held_row;
            typist_frame(rows);
            out.push_back(frame_keys(rows));
        }
        return out;
    }

    static std::vector<std::string> repeat(const std::string &keys, int n) {
        return std::vector<std::string>(size_t(n), keys);
    }
    static void add(std::vector<std::string> &to, const std::vector<std::string> &more) {
        to.insert(to.end(), more.begin(), more.end());
    }
};

TEST_F(TypistFrames, DoubledLetterIsPressedReleasedAndPressedAgain) {
    // As the tests below show, the four numbers are the frames a key is down, the frames it is up,
    // the least wait after RETURN, and how many characters of a line add one more frame to that
    // wait.
    typist_timing = {3, 2, 6, 8};
    std::vector<std::string> want;
    add(want, repeat("0:4", 3));
    // Without these empty frames the two presses would look like one long one. The last key gets
    // them too, before the typist goes idle.
    add(want, repeat("-", 2));
    add(want, repeat("0:4", 3));
    add(want, repeat("-", 2));
    EXPECT_EQ(frames("QQ"), want);
}

TEST_F(TypistFrames, ShiftIsHeldWithTheKeyOnly) {
    // Both characters are on the key 3:1, so a SHIFT that came late or stayed down would show in
    // these frames.
    typist_timing = {2, 1, 6, 8};
    std::vector<std::string> want;
    add(want, repeat("S 3:1", 2)); // "
    add(want, repeat("-", 1));
    add(want, repeat("3:1", 2)); // 2
    add(want, repeat("-", 1));
    EXPECT_EQ(frames("\"2"), want);
}

TEST_F(TypistFrames, ReturnWaitsLongerAndLongerLinesLonger) {
    typist_timing = {1, 1, 5, 4};
    // "A" RETURN "B": the line before RETURN is 1 character long.
    std::vector<std::string> want = {"1:4", "-", "6:2"};
    // The wait takes the place of the usual free frame after a key rather than adding to it. The
    // division is between integers, so a line of 1 character adds nothing to the 5.
    add(want, repeat("-", 5 + 1 / 4));
    add(want, {"2:0", "-"});
    EXPECT_EQ(frames("A\nB"), want);
    // A line of 9 characters: 5 + 9 / 4 frames.
    std::vector<std::string> got = frames("AAAAAAAAA\n");
    // Nine letters of one frame down and one up make 18 frames, RETURN is one more at index 18,
    // and 5 + 9 / 4 = 7 empty ones follow: 26 in all.
    ASSERT_EQ(got.size(), 18u + 1 + 5 + 2);
    EXPECT_EQ(got[18], "6:2");
    EXPECT_EQ(std::vector<std::string>(got.begin() + 19, got.end()), repeat("-", 7));
    EXPECT_EQ(typist_return_frames(0), 5);
    // 63 / 4 is 15 in integers, not rounded up to 16.
    EXPECT_EQ(typist_return_frames(63), 5 + 15);
}

TEST_F(TypistFrames, CrLfIsOneReturnAndALoneCrIsOne) {
    // With 100 characters to an extra frame, lines this short add none, and each RETURN is
    // followed by 2 empty frames.
    typist_timing = {1, 1, 2, 100};
    const std::vector<std::string> want = {"6:2", "-", "-", "6:2", "-", "-"};
    EXPECT_EQ(frames("\r\n\r"), want);
}

TEST_F(TypistFrames, HeldHostKeysStayInTheMatrix) {
    typist_timing = {1, 1, 2, 100};
    // Q (row 0 bit 4) held by the user throughout.
    const std::vector<std::string> want = {"0:4 1:4", "0:4"};
    // 0xEF is row 0 with bit 4 cleared. The second frame shows that letting go of the typed A
    // leaves the user's key down, so it reads "0:4" and not "-".
    EXPECT_EQ(frames("A", 0xEF), want);
}

TEST_F(TypistFrames, AppendedTextIsTypedAfterWhatIsLeft) {
    typist_timing = {1, 1, 2, 100};
    // No frame runs before frames() appends the B, so both characters are waiting when typing
    // starts.
    typist_append("A");
    std::vector<std::string> got = frames("B");
    const std::vector<std::string> want = {"1:4", "-", "2:0", "-"};
    EXPECT_EQ(got, want);
    // The count covers both appends and can still be read once the typist is idle.
    EXPECT_EQ(typist_counts().typed, 2u);
}

TEST_F(TypistFrames, StopDropsTheRestAtOnce) {
    typist_timing = {1, 1, 2, 100};
    typist_append("ABC");
    uint8_t rows[8];
    std::memset(rows, 0xFF, sizeof rows);
    typist_frame(rows);
    EXPECT_EQ(frame_keys(rows), "1:4");
    typist_stop();
    // Stopped in the middle: A was down, and B and C had not been typed.
    EXPECT_FALSE(typist_busy());
    // Cleared of the A from the frame before, so that a key seen now could only come from the
    // typist.
    std::memset(rows, 0xFF, sizeof rows);
    typist_frame(rows);
    EXPECT_EQ(frame_keys(rows), "-");
}

TEST_F(TypistFrames, UntypableCharactersAreSkippedAndReportedOnce) {
    typist_timing = {1, 1, 2, 100};
    struct Case {
        std::string text;
        std::vector<std::string> keys;
        unsigned skipped;
        std::string report; // "" for none
    };
    // A skipped character takes no frames between or after others, but a text of nothing else
    // still takes one empty frame. The pound sign's literal is split before the A, which would
    // otherwise be read as another hex digit, and the text with a zero byte gives its length
    // because the string would end there.
    const Case cases[] = {
        {"A_B",
         {"1:4", "-", "2:0", "-"},
         1,
         "tarn: typing skipped 1 character that the VZ keyboard has no key for; the first was "
         "'_'\n"},
        {"{A}~",
         {"1:4", "-"},
         3,
         "tarn: typing skipped 3 characters that the VZ keyboard has no key for; the first was "
         "'{'\n"},
        // UTF-8: each character counts once and is shown whole.
        {"\xC2\xA3"
         "A\xE2\x82\xAC",
         {"1:4", "-"},
         2,
         "tarn: typing skipped 2 characters that the VZ keyboard has no key for; the first was "
         "'\xC2\xA3'\n"},
        {std::string("A\0B", 3) + "\x1B",
         {"1:4", "-", "2:0", "-"},
         2,
         "tarn: typing skipped 2 characters that the VZ keyboard has no key for; the first was "
         "byte 0x00\n"},
        {"AB", {"1:4", "-", "2:0", "-"}, 0, ""},
        {"_",
         {"-"},
         1,
         "tarn: typing skipped 1 character that the VZ keyboard has no key for; the first was "
         "'_'\n"},
    };
    for (const Case &c : cases) {
        // Covers the whole run until the typist is idle, so the report must be written by then,
        // and just once.
        testing::internal::CaptureStderr();
        std::vector<std::string> got = frames(c.text);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.keys) << c.text;
        // The typist isn't stopped between cases, yet each expects its own number alone: the count
        // starts again with text given to an idle typist.
        EXPECT_EQ(typist_counts().skipped, c.skipped) << c.text;
        EXPECT_EQ(report, c.report) << c.text;
    }
}

TEST(TypistUnescape, BackslashNIsReturnAndDoubledBackslashIsOne) {
    EXPECT_EQ(typist_unescape("LIST\\nRUN\\n"), "LIST\nRUN\n");
    // The C++ literals double each backslash: this is A\\nB. The pair is taken first and leaves
    // one backslash, so the n after it stays a letter.
    EXPECT_EQ(typist_unescape("A\\\\nB"), "A\\nB");
    // A backslash before another letter, or at the very end, stays as it is.
    EXPECT_EQ(typist_unescape("\\x\\"), "\\x\\");
    EXPECT_EQ(typist_unescape(""), "");
}

} // namespace
