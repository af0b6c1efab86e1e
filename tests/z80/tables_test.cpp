// The constant flag and cycle tables.
#include <gtest/gtest.h>

#include <bit>

#include "z80/cpu.h"

namespace {

TEST(FlagTables, SpotValues) {
    EXPECT_EQ(flags_szp[0x00], 0x44);
    EXPECT_EQ(flags_szp[0x80], 0x80);
    EXPECT_EQ(flags_szp[0x81], 0x84);
    EXPECT_EQ(flags_szp[0xFF], 0x84);
    EXPECT_EQ(flags_szp[0x01], 0x00);
    EXPECT_EQ(flags_szp[0x28], 0x04); // bits 5 and 3 of the value are not copied
    EXPECT_EQ(flags_sz[0x00], 0x40);
    EXPECT_EQ(flags_sz[0x7F], 0x00);
}

TEST(FlagTables, EveryEntryFollowsItsRule) {
    for (unsigned v = 0; v < 256; ++v) {
        uint8_t sz = (v >= 0x80 ? 0x80 : 0) | (v == 0 ? 0x40 : 0);
        uint8_t p = std::popcount(v) % 2 == 0 ? 0x04 : 0;
        EXPECT_EQ(flags_sz[v], sz) << v;
        EXPECT_EQ(flags_szp[v], sz | p) << v;
    }
}

struct DaaCase {
    uint8_t a;
    bool c, h, n;
    uint8_t a_after, f_after;
};

TEST(DaaTable, Cases) {
    const DaaCase cases[] = {
        {0x9A, false, false, false, 0x00, 0x55}, // Z, H, P/V, C
        {0x0F, false, true, true, 0x09, 0x0E},   // bit 3 from the result, P/V, N
        {0x15, false, false, false, 0x15, 0x00}, // no correction, odd parity
        {0x99, false, false, false, 0x99, 0x8C}, // largest value left alone
        {0x9A, false, false, true, 0x34, 0x23},  // subtract both digits: bit 5, N, C
        {0x00, true, true, false, 0x66, 0x25},   // corrections from the flags alone
        {0x3C, false, false, false, 0x42, 0x14}, // low digit over 9: H
        {0xA0, false, false, false, 0x00, 0x45}, // high digit over 9: carry out
        {0x06, false, true, true, 0x00, 0x46},   // H kept clear: low digit not below 6
        {0x05, false, true, true, 0xFF, 0xBE},   // H from the borrow, bits 5 and 3; C stays clear
    };
    for (const DaaCase &c : cases) {
        unsigned index = c.a + 256 * c.c + 512 * c.h + 1024 * c.n;
        EXPECT_EQ(daa_results[index] >> 8, c.a_after) << std::hex << index;
        EXPECT_EQ(daa_results[index] & 0xFF, c.f_after) << std::hex << index;
    }
}

TEST(CycleTables, SpotValues) {
    EXPECT_EQ(cycles_index[0x01], 0); // DD LD BC,nn is free
    EXPECT_EQ(cycles_ed[0x00], 0);
    EXPECT_EQ(cycles_base[0xED], 0);
    EXPECT_EQ(cycles_index_cb[0x40], 20);
    EXPECT_EQ(cycles_index_cb[0x00], 0);
    for (uint8_t prefix : {0xCB, 0xDD, 0xED, 0xFD}) {
        EXPECT_EQ(cycles_base[prefix], 0);
        EXPECT_EQ(cycles_index[prefix], 0);
    }
    EXPECT_EQ(cycles_index[0x76], 19);
    EXPECT_EQ(cycles_cb[0x36], 15);
    EXPECT_EQ(cycles_cb[0x7E], 12);
}

TEST(CycleTables, RepeatingBlockOpcodesChargeThemselves) {
    for (uint8_t op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) EXPECT_EQ(cycles_ed[op], 0);
    for (uint8_t op : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB})
        EXPECT_EQ(cycles_ed[op], 16);
}

TEST(CycleTables, IndexCbRowsByShape) {
    for (unsigned op = 0; op < 256; ++op) {
        unsigned expected = (op >> 6) == 1 ? 20 : (op & 7) == 6 ? 23 : 0;
        EXPECT_EQ(cycles_index_cb[op], expected) << op;
    }
}

} // namespace
