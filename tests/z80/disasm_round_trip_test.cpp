// The disassembler against real assemblers: every opcode of every prefix
// group is disassembled, the text is assembled again by pasmo (by z80asm for
// the two undocumented I/O forms pasmo does not know) and must give back the
// same bytes. The undocumented duplicates must read as the instruction they
// duplicate, which the assembler writes in its documented encoding.
#include "tests/media/scratch_dir.h"
#include "z80/disasm.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Memory {
    std::array<uint8_t, 0x10000> bytes{};
    bool labels = false;
};

uint8_t memory_read(void *ctx, uint16_t addr) {
    return static_cast<Memory *>(ctx)->bytes[addr];
}

// One operand value gets a name, so that labels go through the assemblers too.
const char *memory_label(void *ctx, uint16_t addr) {
    return static_cast<Memory *>(ctx)->labels && addr == 0x1234 ? "target" : nullptr;
}

// A test instruction: the opcode bytes followed by the two filler bytes that
// serve as its operands (n = filler[0], nn = filler[1] * 256 + filler[0], d
// and e = filler[0], and in LD (IX+d),n: n = filler[1]).
Bytes with_operands(Bytes opcode, uint8_t low, uint8_t high) {
    opcode.push_back(low);
    opcode.push_back(high);
    return opcode;
}

// The DD CB d op form puts its displacement before the opcode.
Bytes index_cb(uint8_t prefix, uint8_t d, uint8_t op) {
    return {prefix, 0xCB, d, op, 0x00, 0x00};
}

// Every opcode of the seven groups with the given operand bytes.
std::vector<Bytes> all_opcodes(uint8_t low, uint8_t high) {
    std::vector<Bytes> all;
    for (int op = 0; op < 256; ++op) {
        if (op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD)
            all.push_back(with_operands({static_cast<uint8_t>(op)}, low, high));
        all.push_back(with_operands({0xCB, static_cast<uint8_t>(op)}, low, high));
        all.push_back(with_operands({0xED, static_cast<uint8_t>(op)}, low, high));
        for (uint8_t prefix : {0xDD, 0xFD}) {
            if (op != 0xCB)
                all.push_back(with_operands({prefix, static_cast<uint8_t>(op)}, low, high));
            all.push_back(index_cb(prefix, low, static_cast<uint8_t>(op)));
        }
    }
    return all;
}

// What an assembler writes for an undocumented duplicate: its documented
// twin. Empty when the encoding is no duplicate.
Bytes documented_twin(const Bytes &b) {
    if (b[0] == 0xED) {
        switch (b[1]) {
        case 0x4C:
        case 0x54:
        case 0x5C:
        case 0x64:
        case 0x6C:
        case 0x74:
        case 0x7C: return {0xED, 0x44}; // NEG
        case 0x55:
        case 0x5D:
        case 0x65:
        case 0x6D:
        case 0x75:
        case 0x7D: return {0xED, 0x45}; // RETN
        case 0x4E:
        case 0x66:
        case 0x6E: return {0xED, 0x46};       // IM 0
        case 0x76: return {0xED, 0x56};       // IM 1
        case 0x7E: return {0xED, 0x5E};       // IM 2
        case 0x63: return {0x22, b[2], b[3]}; // LD (nn),HL
        case 0x6B: return {0x2A, b[2], b[3]}; // LD HL,(nn)
        default: return {};
        }
    }
    // BIT b,(IX+d) with a register field other than 6.
    if ((b[0] == 0xDD || b[0] == 0xFD) && b[1] == 0xCB && (b[3] & 0xC0) == 0x40 && (b[3] & 7) != 6)
        return {b[0], 0xCB, b[2], static_cast<uint8_t>((b[3] & 0xF8) | 6)};
    return {};
}

bool is_index_cb_copy(const Bytes &b) {
    return (b[0] == 0xDD || b[0] == 0xFD) && b[1] == 0xCB && (b[3] & 0xC0) != 0x40 &&
           (b[3] & 7) != 6;
}

bool needs_z80asm(const Bytes &b) {
    return b[0] == 0xED && (b[1] == 0x70 || b[1] == 0x71);
}

std::string hex_bytes(const Bytes &b, size_t count) {
    std::string s;
    char two[4];
    for (size_t i = 0; i < count && i < b.size(); ++i) {
        std::snprintf(two, sizeof two, "%02X ", b[i]);
        s += two;
    }
    return s;
}

// A stretch of instructions laid out one after another from `origin`.
struct Listing {
    uint16_t origin;
    std::string source;
    Bytes expect;
    std::vector<std::string> lines; // per instruction: bytes and text, for messages
    std::vector<size_t> starts;     // offset of each instruction in `expect`
};

void listing_add(Listing &listing, const std::string &text, const Bytes &bytes,
                 const Bytes &original, int length) {
    listing.starts.push_back(listing.expect.size());
    listing.lines.push_back(hex_bytes(original, static_cast<size_t>(length)) + "-> " + text);
    listing.source += "\t" + text + "\n";
    listing.expect.insert(listing.expect.end(), bytes.begin(), bytes.end());
}

int run(const std::string &command) {
    int raw = std::system((command + " >tool.txt 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string tool_output() {
    Bytes b = file_read("tool.txt");
    return std::string(b.begin(), b.end());
}

// Assembles the listing and compares; names the first instruction that differs.
void check_assembles(const Listing &listing, const char *assembler) {
    char header[40];
    std::snprintf(header, sizeof header, "target: EQU $1234\n\tORG $%04X\n", listing.origin);
    std::string source = header + listing.source;
    file_write("round.asm", Bytes(source.begin(), source.end()));
    std::remove("round.bin");
    bool pasmo = std::string(assembler) == "pasmo";
    std::string command = pasmo ? std::string("'") + TARN_PASMO + "' round.asm round.bin"
                                : std::string("'") + TARN_Z80ASM + "' -o round.bin round.asm";
    ASSERT_EQ(run(command), 0) << assembler << " refused the text:\n" << tool_output();
    Bytes got = file_read("round.bin");
    for (size_t i = 0; i < listing.starts.size(); ++i) {
        size_t start = listing.starts[i];
        size_t end = i + 1 < listing.starts.size() ? listing.starts[i + 1] : listing.expect.size();
        Bytes want(listing.expect.begin() + start, listing.expect.begin() + end);
        Bytes have;
        for (size_t j = start; j < end && j < got.size(); ++j) have.push_back(got[j]);
        ASSERT_EQ(have, want) << assembler << " gave " << hex_bytes(have, have.size()) << "for "
                              << listing.lines[i];
    }
    EXPECT_EQ(got.size(), listing.expect.size());
}

class DisasmRoundTrip : public ScratchDir {};

TEST_F(DisasmRoundTrip, EveryOpcodeReassemblesToItsBytes) {
    // Two sets of operand bytes: positive and negative displacements, a
    // labelled and an unlabelled address.
    for (auto [low, high, labels] : {std::tuple{0x34, 0x12, true}, std::tuple{0xC8, 0xFE, false}}) {
        SCOPED_TRACE(labels ? "operands $34/$1234, labelled" : "operands $C8/$FEC8");
        Memory memory;
        memory.labels = labels;
        DisasmSource src{memory_read, memory_label, &memory};
        Listing exact{0x8000, "", {}, {}, {}};
        Listing twins{0x4000, "", {}, {}, {}};
        Listing io{0x2000, "", {}, {}, {}};
        for (const Bytes &b : all_opcodes(static_cast<uint8_t>(low), static_cast<uint8_t>(high))) {
            Listing &target = !documented_twin(b).empty() ? twins : needs_z80asm(b) ? io : exact;
            uint16_t addr = static_cast<uint16_t>(target.origin + target.expect.size());
            for (size_t i = 0; i < b.size(); ++i)
                memory.bytes[static_cast<uint16_t>(addr + i)] = b[i];
            char text[DISASM_TEXT_MAX];
            int length = z80_disasm(src, addr, text, sizeof text);
            ASSERT_GE(length, 1);
            ASSERT_LE(length, 4);
            Bytes own(b.begin(), b.begin() + length);
            if (is_index_cb_copy(b)) {
                // No assembler here knows these: the text must be the
                // memory form followed by the register that gets a copy.
                uint8_t memory_form[] = {b[0], 0xCB, b[2], static_cast<uint8_t>((b[3] & 0xF8) | 6)};
                Memory other;
                for (int i = 0; i < 4; ++i)
                    other.bytes[static_cast<uint16_t>(0x100 + i)] = memory_form[i];
                char base[DISASM_TEXT_MAX];
                DisasmSource other_src{memory_read, nullptr, &other};
                ASSERT_EQ(z80_disasm(other_src, 0x100, base, sizeof base), 4);
                static const char *const names[] = {"B", "C", "D", "E", "H", "L", "", "A"};
                EXPECT_EQ(std::string(text), std::string(base) + "," + names[b[3] & 7])
                    << hex_bytes(b, 4);
                EXPECT_EQ(length, 4);
                continue;
            }
            Bytes twin = documented_twin(b);
            listing_add(target, text, twin.empty() ? own : twin, b, length);
        }
        check_assembles(exact, "pasmo");
        check_assembles(twins, "pasmo");
        check_assembles(io, "z80asm");
    }
}

} // namespace
