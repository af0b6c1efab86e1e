// The disassembler: walks the mnemonic tables and fills in the operands.
#include "z80/disasm.h"

#include "z80/disasm_tables.h"

namespace {

// Appends to a caller's buffer, cutting the text short rather than
// overrunning it, and keeps it NUL-terminated.
struct TextOut {
    char *out;
    size_t size;
    size_t length = 0;

    void put_char(char c) {
        if (size == 0) return;
        if (length + 1 < size) out[length++] = c;
        out[length] = '\0';
    }
    void put(const char *text) {
        for (; *text != '\0'; ++text) put_char(*text);
    }
    void put_hex(unsigned value, int digits) {
        static constexpr char hex[] = "0123456789ABCDEF";
        put_char('$');
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            put_char(hex[(value >> shift) & 0xF]);
    }
};

struct Reader {
    const DisasmSource &src;
    uint16_t addr;

    uint8_t byte(int offset) const {
        if (src.read == nullptr) return 0xFF;
        return src.read(src.ctx, static_cast<uint16_t>(addr + offset));
    }
    void put_address(TextOut &text, uint16_t target) const {
        const char *name = src.label != nullptr ? src.label(src.ctx, target) : nullptr;
        if (name != nullptr && name[0] != '\0')
            text.put(name);
        else
            text.put_hex(target, 4);
    }
};

void put_displacement(TextOut &text, uint8_t d) {
    int8_t value = static_cast<int8_t>(d);
    text.put_char(value < 0 ? '-' : '+');
    text.put_hex(value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value), 2);
}

// Writes a table pattern, taking its operands from the bytes at offset pos
// on; returns the offset past the last operand byte. index_name replaces
// "IX" (for FD: "IY").
int put_pattern(TextOut &text, const Reader &bytes, const char *pattern, int pos,
                const char *index_name) {
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (p[0] == 'I' && p[1] == 'X' && index_name != nullptr) {
            text.put(index_name);
            ++p;
        } else if (p[0] == 'n' && p[1] == 'n') {
            uint16_t value = static_cast<uint16_t>(bytes.byte(pos) | bytes.byte(pos + 1) << 8);
            bytes.put_address(text, value);
            pos += 2;
            ++p;
        } else if (p[0] == 'n') {
            text.put_hex(bytes.byte(pos++), 2);
        } else if (p[0] == 'e') {
            // The displacement is the last byte: the jump counts from past it.
            int8_t e = static_cast<int8_t>(bytes.byte(pos++));
            bytes.put_address(text, static_cast<uint16_t>(bytes.addr + pos + e));
        } else if (p[0] == '+' && p[1] == 'd') {
            put_displacement(text, bytes.byte(pos++));
            ++p;
        } else {
            text.put_char(*p);
        }
    }
    return pos;
}

// Data bytes from offset 0 up to (not including) count.
void put_data(TextOut &text, const Reader &bytes, int count) {
    text.put("DB ");
    for (int i = 0; i < count; ++i) {
        if (i > 0) text.put_char(',');
        text.put_hex(bytes.byte(i), 2);
    }
}

constexpr const char *register_names[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};

// DD CB d op / FD CB d op: the CB instruction on (IX+d). The forms with a
// register field other than 6 also copy the result into that register,
// except BIT, which only tests.
int put_index_cb(TextOut &text, const Reader &bytes, const char *index_name) {
    uint8_t d = bytes.byte(2);
    uint8_t op = bytes.byte(3);
    const char *pattern = disasm_cb[(op & 0xF8) | 6];
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (*p == '(') {
            text.put_char('(');
            text.put(index_name);
            put_displacement(text, d);
            text.put_char(')');
            p += 3; // past "HL)"
        } else {
            text.put_char(*p);
        }
    }
    unsigned z = op & 7;
    if (z != 6 && (op >> 6) != 1) {
        text.put_char(',');
        text.put(register_names[z]);
    }
    return 4;
}

int put_index(TextOut &text, const Reader &bytes, const char *index_name) {
    uint8_t op = bytes.byte(1);
    if (op == 0xDD || op == 0xFD) { // the later prefix alone counts
        put_data(text, bytes, 1);
        return 1;
    }
    if (op == 0xED) { // the core consumes both bytes and does nothing
        put_data(text, bytes, 2);
        return 2;
    }
    if (op == 0xCB) return put_index_cb(text, bytes, index_name);
    if (const char *pattern = disasm_index[op])
        return put_pattern(text, bytes, pattern, 2, index_name);

    // The prefix changes nothing: the opcode runs as unprefixed, in the same
    // step. No assembler writes that, so the bytes are data and the comment
    // says what runs.
    char inner[DISASM_TEXT_MAX];
    TextOut inner_text{inner, sizeof inner};
    Reader after_prefix{bytes.src, static_cast<uint16_t>(bytes.addr + 1)};
    int length = 1 + put_pattern(inner_text, after_prefix, disasm_base[op], 1, nullptr);
    put_data(text, bytes, length);
    text.put(" ; ");
    text.put(inner);
    return length;
}

int put_ed(TextOut &text, const Reader &bytes) {
    uint8_t op = bytes.byte(1);
    if (op == 0xED) { // the second ED starts the next instruction
        put_data(text, bytes, 1);
        return 1;
    }
    const char *pattern = op >= 0x40 && op < 0xC0 ? disasm_ed[op - 0x40] : nullptr;
    if (pattern == nullptr) {
        put_data(text, bytes, 2);
        return 2;
    }
    return put_pattern(text, bytes, pattern, 2, nullptr);
}

} // namespace

int z80_disasm(const DisasmSource &src, uint16_t addr, char *out, size_t out_size) {
    TextOut text{out, out_size};
    if (out_size > 0) out[0] = '\0';
    Reader bytes{src, addr};
    uint8_t op = bytes.byte(0);
    switch (op) {
    case 0xCB: text.put(disasm_cb[bytes.byte(1)]); return 2;
    case 0xED: return put_ed(text, bytes);
    case 0xDD: return put_index(text, bytes, "IX");
    case 0xFD: return put_index(text, bytes, "IY");
    default: return put_pattern(text, bytes, disasm_base[op], 1, nullptr);
    }
}
