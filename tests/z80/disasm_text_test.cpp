// The disassembler's text where its form is a choice of ours: labels as
// operands, relative targets, the forms no assembler here writes, data bytes
// for what is no instruction, and reads that wrap past 0xFFFF.
#include <gtest/gtest.h>

#include "z80/disasm.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Memory for one disassembly, plus each address read in order, so that a test can check where the
// disassembler looked.
struct Fixture {
    std::array<uint8_t, 0x10000> memory{};
    std::vector<uint16_t> reads;
};

uint8_t fixture_read(void *ctx, uint16_t addr) {
    auto *f = static_cast<Fixture *>(ctx);
    f->reads.push_back(addr);
    return f->memory[addr];
}

const char *fixture_label(void *, uint16_t addr) {
    switch (addr) {
    case 0x7B00: return "start";
    case 0x7B10: return "loop";
    case 0x7000: return "screen";
    case 0x0005: return ""; // an empty name counts as none
    default: return nullptr;
    }
}

struct TextCase {
    uint16_t addr;
    std::vector<uint8_t> bytes;
    int length;
    const char *text;
};

// Places the bytes at c.addr, wrapping past 0xFFFF to 0x0000, and returns the text for the caller
// to compare. The length is checked here, and a mismatch does not stop the test, so the text is
// still compared.
std::string disasm_at(Fixture &f, const TextCase &c, bool labels) {
    for (size_t i = 0; i < c.bytes.size(); ++i)
        f.memory[static_cast<uint16_t>(c.addr + i)] = c.bytes[i];
    DisasmSource src{fixture_read, labels ? fixture_label : nullptr, &f};
    char out[DISASM_TEXT_MAX];
    int length = z80_disasm(src, c.addr, out, sizeof out);
    EXPECT_EQ(length, c.length) << c.text;
    return out;
}

// Relative targets count from the address after the instruction: at 0x7B10, JR with 0xEE (-18)
// gives 0x7B12 - 18 = 0x7B00, "start". With a redundant prefix the start is one byte later: 0x7B0F
// + 3 - 2 = 0x7B10, "loop". A target without a name, such as 0x7B22, stays a number.
TEST(DisasmText, LabelsStandInForAddresses) {
    const TextCase cases[] = {
        {0x7B00, {0xC3, 0x10, 0x7B}, 3, "JP loop"},
        {0x7B00, {0xCD, 0x00, 0x7B}, 3, "CALL start"},
        {0x7B00, {0x21, 0x00, 0x70}, 3, "LD HL,screen"},
        {0x7B00, {0x32, 0x00, 0x70}, 3, "LD (screen),A"},
        {0x7B00, {0xDD, 0x2A, 0x00, 0x70}, 4, "LD IX,(screen)"},
        {0x7B00, {0xED, 0x5B, 0x00, 0x70}, 4, "LD DE,(screen)"},
        {0x7B0E, {0x10, 0x00}, 2, "DJNZ loop"},
        {0x7B10, {0x18, 0xEE}, 2, "JR start"},
        {0x7B10, {0x20, 0xFE}, 2, "JR NZ,loop"},
        {0x7B10, {0x38, 0x10}, 2, "JR C,$7B22"},
        {0x7B00, {0xC3, 0x05, 0x00}, 3, "JP $0005"},
        {0x7B00, {0x3E, 0x00}, 2, "LD A,$00"}, // 8-bit values are never labels
        {0x7B00, {0xFD, 0x36, 0x10, 0x00}, 4, "LD (IY+$10),$00"},
        // A redundant prefix: one step of the core, the instruction in a comment.
        {0x7B0F, {0xDD, 0x18, 0xFE}, 3, "DB $DD,$18,$FE ; JR loop"},
        {0x7B00, {0xFD, 0x21, 0x00, 0x7B}, 4, "LD IY,start"},
    };
    for (const TextCase &c : cases) {
        // A new fixture for each case, so no bytes or recorded reads carry over from the one
        // before.
        Fixture f;
        EXPECT_EQ(disasm_at(f, c, true), c.text);
    }
    // Without a label function the same instructions show numbers.
    Fixture f;
    // These pick rows by index, the JP loop and JR start cases, so a row inserted above them
    // shifts both.
    EXPECT_EQ(disasm_at(f, cases[0], false), "JP $7B10");
    EXPECT_EQ(disasm_at(f, cases[7], false), "JR $7B00");
}

// Displacements are signed: 0x80 reads as -$80 and 0xFF as -$01. In the DD CB and FD CB forms the
// low three bits of the last byte name the register that gets a copy, so 0x00 adds ",B" and 0xFF
// adds ",A". BIT stores no result, so 0x78 names no register.
TEST(DisasmText, FormsOfOurChoosing) {
    const TextCase cases[] = {
        {0x8000, {0xED, 0x70}, 2, "IN F,(C)"},
        {0x8000, {0xED, 0x71}, 2, "OUT (C),0"},
        {0x8000, {0xED, 0x4C}, 2, "NEG"},
        {0x8000, {0xED, 0x7D}, 2, "RETN"},
        {0x8000, {0xED, 0x6E}, 2, "IM 0"},
        {0x8000, {0xED, 0x00}, 2, "DB $ED,$00"},
        {0x8000, {0xED, 0xFF}, 2, "DB $ED,$FF"},
        {0x8000, {0xED, 0x77}, 2, "DB $ED,$77"},
        {0x8000, {0xED, 0xED, 0x44}, 1, "DB $ED"},     // the second ED starts anew
        {0x8000, {0xDD, 0xFD, 0x21}, 1, "DB $DD"},     // only the last prefix counts
        {0x8000, {0xDD, 0xED, 0xB0}, 2, "DB $DD,$ED"}, // consumed together, nothing done
        {0x8000, {0xDD, 0x00}, 2, "DB $DD,$00 ; NOP"},
        {0x8000, {0xFD, 0xEB}, 2, "DB $FD,$EB ; EX DE,HL"},
        {0x8000, {0xDD, 0xCB, 0x05, 0x00}, 4, "RLC (IX+$05),B"},
        {0x8000, {0xFD, 0xCB, 0x80, 0xFF}, 4, "SET 7,(IY-$80),A"},
        {0x8000, {0xDD, 0xCB, 0x7F, 0x37}, 4, "SLL (IX+$7F),A"},
        {0x8000, {0xDD, 0xCB, 0xFF, 0x78}, 4, "BIT 7,(IX-$01)"},
        {0x8000, {0xDD, 0x66, 0x00}, 3, "LD H,(IX+$00)"},
        {0x8000, {0xFD, 0x65}, 2, "LD IYH,IYL"},
        {0x8000, {0xCB, 0x37}, 2, "SLL A"},
    };
    for (const TextCase &c : cases) {
        Fixture f;
        EXPECT_EQ(disasm_at(f, c, false), c.text);
    }
}

// Both operand addresses and relative targets wrap at 16 bits: DJNZ at 0xFFFE continues at 0x0000,
// and -4 from there is $FFFC. The check on reads wraps its subtraction as well, so 0x0000 - 0xFFFF
// counts as offset 1, while a read just before the instruction becomes 0xFFFF and fails.
TEST(DisasmText, OperandsPastTheTopOfMemoryComeFromTheBottom) {
    const TextCase cases[] = {
        {0xFFFF, {0xC3, 0x34, 0x12}, 3, "JP $1234"},
        {0xFFFE, {0xDD, 0xCB, 0x05, 0xC6}, 4, "SET 0,(IX+$05)"},
        {0xFFFF, {0x18, 0x00}, 2, "JR $0001"},
        {0xFFFE, {0x10, 0xFC}, 2, "DJNZ $FFFC"},
    };
    for (const TextCase &c : cases) {
        Fixture f;
        EXPECT_EQ(disasm_at(f, c, false), c.text);
        // Every read is one of the instruction's own bytes.
        for (uint16_t addr : f.reads) EXPECT_LT(static_cast<uint16_t>(addr - c.addr), c.length);
    }
}

// The size counts the terminator, and the returned length is that of the instruction, 4 here,
// however little of its text fits.
TEST(DisasmText, SmallBuffersAreCutShortAndTerminated) {
    Fixture f;
    f.memory[0x10] = 0xDD;
    f.memory[0x11] = 0x21;
    f.memory[0x12] = 0x34;
    f.memory[0x13] = 0x12;
    DisasmSource src{fixture_read, nullptr, &f};
    char out[8];
    // Filled with 'x' so that a write past the given size shows up.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(z80_disasm(src, 0x10, out, 5), 4);
    // Size 5 leaves four characters of "LD IX,$1234" and the terminator.
    EXPECT_STREQ(out, "LD I");
    EXPECT_EQ(out[5], 'x');
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(z80_disasm(src, 0x10, out, 1), 4);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'x');
    // With size 0 there is no room even for the terminator, so a null buffer must be left alone
    // and the length still returned.
    EXPECT_EQ(z80_disasm(src, 0x10, nullptr, 0), 4);
}

} // namespace
