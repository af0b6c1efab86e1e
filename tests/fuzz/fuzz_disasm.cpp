// The disassembler on any bytes at any address: a length of 1 to 4, reads
// only of the instruction's own bytes, a terminated text that fits, and a
// text cut short in a small buffer that is the start of the full one.
#include "tests/fuzz/fuzz_support.h"
#include "z80/disasm.h"

#include <cstring>

namespace {

struct Input {
    const uint8_t *bytes;
    size_t size;
    uint16_t addr;
    unsigned reads_outside;
};

uint8_t input_read(void *ctx, uint16_t addr) {
    auto *in = static_cast<Input *>(ctx);
    uint16_t offset = static_cast<uint16_t>(addr - in->addr);
    if (offset >= 4) in->reads_outside++;
    return offset < in->size ? in->bytes[offset] : 0;
}

const char *input_label(void *, uint16_t addr) {
    return (addr & 0x0F) == 0 ? "a_label_of_sixty_four_characters_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                              : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    Input in{data + 2, size - 2, static_cast<uint16_t>(data[0] | data[1] << 8), 0};
    DisasmSource src{input_read, input_label, &in};
    char text[DISASM_TEXT_MAX + 1];
    std::memset(text, 'x', sizeof text);
    int length = z80_disasm(src, in.addr, text, DISASM_TEXT_MAX);
    fuzz_check(length >= 1 && length <= 4, "length 1 to 4");
    fuzz_check(in.reads_outside == 0, "reads only the instruction's bytes");
    size_t full = strnlen(text, DISASM_TEXT_MAX);
    fuzz_check(full < DISASM_TEXT_MAX - 1, "text fits with room to spare");
    fuzz_check(text[DISASM_TEXT_MAX] == 'x', "nothing written past the buffer");
    char small[9];
    std::memset(small, 'x', sizeof small);
    fuzz_check(z80_disasm(src, in.addr, small, 8) == length, "same length in a small buffer");
    fuzz_check(small[8] == 'x' && std::strncmp(small, text, std::strlen(small)) == 0 &&
                   std::strlen(small) == (full < 7 ? full : 7),
               "a cut text is the start of the full one");
    return 0;
}
