// The text screen's output (rom/screen.c) built natively: control codes,
// scrolling and the position along a line that wraps over rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rom/basic.h"

// The screen code and the helpers below share this array, so a test can check a result or move the
// cursor by touching memory directly.
uint8_t vz_mem[65536];

namespace {

uint16_t cursor() {
    return static_cast<uint16_t>(vz_mem[V_CURSOR] | vz_mem[V_CURSOR + 1] << 8);
}

// Codes below 0x20 are shifted up by 0x40, so 1 reads as 'A'. Trailing spaces are dropped, which
// lets a blank row compare equal to "".
std::string screen_row(int r) {
    std::string s;
    for (int c = 0; c < 32; c++) {
        uint8_t v = vz_mem[VIDEO + r * 32 + c];
        s += v < 0x20 ? static_cast<char>(v + 0x40) : static_cast<char>(v);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void put(const std::string &s) {
    for (char c : s) con_putc(static_cast<uint8_t>(c));
}

class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(vz_mem, 0, sizeof vz_mem);
        // Zeroed screen bytes would read back as '@', so the screen must be cleared after the
        // memset.
        con_cls();
    }
};

TEST_F(Screen, LineFeedAndReturnStartTheNextRow) {
    put("AB\nCD\rE");
    EXPECT_EQ(screen_row(0), "AB");
    EXPECT_EQ(screen_row(1), "CD");
    EXPECT_EQ(screen_row(2), "E");
    EXPECT_EQ(cursor(), VIDEO + 2 * 32 + 1);
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_pos(), 1);
}

TEST_F(Screen, LineFeedOnTheLastRowScrolls) {
    // The last letter gets no return, since that would already scroll: 'A' to 'P' exactly fill
    // rows 0 to 15.
    for (int r = 0; r < 16; r++)
        put(std::string(1, static_cast<char>('A' + r)) + (r < 15 ? "\r" : ""));
    EXPECT_EQ(screen_row(15), "P");
    for (uint8_t c : {0x0A, 0x0D}) {
        const std::string top = screen_row(1);
        con_putc(c);
        EXPECT_EQ(screen_row(0), top) << int(c);
        EXPECT_EQ(screen_row(15), "") << int(c);
        EXPECT_EQ(cursor(), VIDEO + 15 * 32) << int(c);
    }
    // Two scrolls, one for each control code, have moved "P" up from row 15.
    EXPECT_EQ(screen_row(13), "P");
}

TEST_F(Screen, PositionCountsAlongTheWrappedLine) {
    put(std::string(40, 'X'));
    // The column restarts on the second row (40 - 32 = 8) while the position keeps counting.
    EXPECT_EQ(con_column(), 8);
    EXPECT_EQ(con_pos(), 40);
    con_putc(0x08);
    EXPECT_EQ(con_pos(), 39);
    put(std::string(300, 'Y'));
    EXPECT_EQ(con_pos(), 39 + 300 - 256); // a byte
    EXPECT_EQ(con_column(), (39 + 300) % 32);
    con_putc('\r');
    EXPECT_EQ(con_pos(), 0);
    con_at(VIDEO + 70);
    EXPECT_EQ(cursor(), VIDEO + 70);
    // The count restarts from the row con_at lands in: 70 = 2 * 32 + 6.
    EXPECT_EQ(con_pos(), 6);
    put("AB");
    EXPECT_EQ(con_pos(), 8);
    // moved elsewhere by other code: counted from that row
    vz_mem[V_CURSOR] = static_cast<uint8_t>(VIDEO + 5 * 32 + 3);
    EXPECT_EQ(con_pos(), 3);
    con_cls();
    EXPECT_EQ(con_pos(), 0);
    EXPECT_EQ(cursor(), VIDEO);
}

} // namespace
