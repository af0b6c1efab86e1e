/*
 * Finds registers by name in one table, which serves both reading and writing. Ordinary registers
 * are reached by their byte offset in CpuState, the interrupt mode and the two IFFs are bits of
 * run_state, and R is worked out from cycles_left. The register line reads the plain fields
 * directly but takes R, IM and the flags from the same helpers as the look-ups. No state is kept
 * here: all of it is in the CpuState passed in.
 */
#include "monitor/monitor_registers.h"

#include "z80/cpu.h"

#include <cstddef>
#include <cstdio>
#include <strings.h>

namespace {

// Only REG_8 and REG_16 use the table's offset; the other kinds have code of their own. A new kind
// needs a case in monitor_register_get and in both switches of monitor_register_set.
enum RegisterKind : uint8_t { REG_8, REG_16, REG_IM, REG_IFF1, REG_IFF2, REG_R };

struct RegisterName {
    const char *name;
    RegisterKind kind;
    size_t offset; // into CpuState, for REG_8 and REG_16
};

// The macro chosen must fit the field's width: REG16 on a one-byte field would also read and write
// its neighbour.
#define REG8(name, field)                                                                          \
    { name, REG_8, offsetof(CpuState, field) }
#define REG16(name, field)                                                                         \
    { name, REG_16, offsetof(CpuState, field) }

const RegisterName register_names[] = {
    REG8("a", a),         REG8("f", f),         REG8("b", b),          REG8("c", c),
    REG8("d", d),         REG8("e", e),         REG8("h", h),          REG8("l", l),
    REG8("i", i),         REG8("ixh", ixh),     REG8("ixl", ixl),      REG8("iyh", iyh),
    REG8("iyl", iyl),     REG16("af", af),      REG16("bc", bc),       REG16("de", de),
    REG16("hl", hl),      REG16("ix", ix),      REG16("iy", iy),       REG16("sp", sp),
    REG16("pc", pc),      REG16("af'", af_alt), REG16("bc'", bc_alt),  REG16("de'", de_alt),
    REG16("hl'", hl_alt), {"im", REG_IM, 0},    {"iff1", REG_IFF1, 0}, {"iff2", REG_IFF2, 0},
    {"r", REG_R, 0},
};

#undef REG8
#undef REG16

const RegisterName *register_find(const std::string &name) {
    for (const RegisterName &r : register_names)
        if (strcasecmp(r.name, name.c_str()) == 0) return &r;
    return nullptr;
}

// Mode 0 has no bit of its own; it is what remains when neither IM bit is set.
int interrupt_mode(const CpuState *cpu) {
    if (cpu->run_state & CPU_IM2) return 2;
    if (cpu->run_state & CPU_IM1) return 1;
    return 0;
}

} // namespace

// The negated budget, cut to 8 bits, so R rises as cycles_left falls: 100 left gives 0x9C, 96 left
// gives 0xA0.
uint8_t monitor_register_r(const CpuState *cpu) {
    return static_cast<uint8_t>(0u - static_cast<uint32_t>(cpu->cycles_left));
}

bool monitor_register_get(const CpuState *cpu, const std::string &name, uint32_t *value,
                          int *bits) {
    const RegisterName *r = register_find(name);
    // An unknown name leaves *value and *bits untouched.
    if (!r) return false;
    const auto *base = reinterpret_cast<const uint8_t *>(cpu);
    switch (r->kind) {
    case REG_8:
        *value = base[r->offset];
        *bits = 8;
        break;
    case REG_16:
        *value = *reinterpret_cast<const uint16_t *>(base + r->offset);
        *bits = 16;
        break;
    case REG_IM:
        *value = uint32_t(interrupt_mode(cpu));
        *bits = 2;
        break;
    case REG_IFF1:
        *value = (cpu->run_state & CPU_IFF1) ? 1 : 0;
        *bits = 1;
        break;
    case REG_IFF2:
        *value = (cpu->run_state & CPU_IFF2) ? 1 : 0;
        *bits = 1;
        break;
    case REG_R:
        *value = monitor_register_r(cpu);
        *bits = 8;
        break;
    }
    return true;
}

// The first switch only finds the limit and the second writes, so a refused value leaves the
// processor unchanged.
bool monitor_register_set(CpuState *cpu, const std::string &name, uint32_t value,
                          std::string *error) {
    const RegisterName *r = register_find(name);
    if (!r) {
        *error = "no register \"" + name + "\"";
        return false;
    }
    auto *base = reinterpret_cast<uint8_t *>(cpu);
    uint32_t limit = 0xFFFF;
    switch (r->kind) {
    case REG_8: limit = 0xFF; break;
    case REG_16: break;
    case REG_IM: limit = 2; break;
    case REG_IFF1:
    case REG_IFF2: limit = 1; break;
    case REG_R: *error = "R cannot be set: it follows the cycle count"; return false;
    }
    // The limit is shown in hexadecimal: 100h for "a" is refused with "a takes at most FF".
    if (value > limit) {
        char text[96];
        snprintf(text, sizeof text, "%s takes at most %X", r->name, limit);
        *error = text;
        return false;
    }
    switch (r->kind) {
    case REG_8: base[r->offset] = uint8_t(value); break;
    case REG_16: *reinterpret_cast<uint16_t *>(base + r->offset) = uint16_t(value); break;
    case REG_IM:
        // Both bits go first, since interrupt_mode tests IM2 before IM1 and a leftover IM2 would
        // hide a new IM1. Value 0 then needs nothing more.
        cpu->run_state &= uint8_t(~(CPU_IM1 | CPU_IM2));
        if (value == 1) cpu->run_state |= CPU_IM1;
        if (value == 2) cpu->run_state |= CPU_IM2;
        break;
    case REG_IFF1:
        // Changes this one bit only; IFF2 and the rest of run_state stay as they are.
        cpu->run_state = value ? (cpu->run_state | CPU_IFF1) : (cpu->run_state & ~CPU_IFF1);
        break;
    case REG_IFF2:
        cpu->run_state = value ? (cpu->run_state | CPU_IFF2) : (cpu->run_state & ~CPU_IFF2);
        break;
    case REG_R: break;
    }
    return true;
}

std::string monitor_flags_text(uint8_t f) {
    static const char letters[] = "sz-h-pnc";
    // Starts as all dashes, so the two unused places stay "-" whatever their bits hold. For f =
    // 0x41 the result is "sZ-h-pnC".
    std::string text(8, '-');
    for (int i = 0; i < 8; i++) {
        const char letter = letters[i];
        if (letter == '-') continue;
        const bool set = f & (0x80 >> i);
        text[size_t(i)] = set ? char(letter - 'a' + 'A') : letter;
    }
    return text;
}

std::string monitor_register_line(const CpuState *cpu, uint64_t t_states) {
    // With T at its longest, 20 digits, the text is 166 characters, so it fits.
    char line[256];
    snprintf(line, sizeof line,
             "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X AF'=%04X "
             "BC'=%04X DE'=%04X HL'=%04X I=%02X R=%02X IM=%d IFF1=%d IFF2=%d FLAGS=%s T=%llu",
             cpu->pc, cpu->sp, cpu->af, cpu->bc, cpu->de, cpu->hl, cpu->ix, cpu->iy, cpu->af_alt,
             cpu->bc_alt, cpu->de_alt, cpu->hl_alt, cpu->i, monitor_register_r(cpu),
             interrupt_mode(cpu), (cpu->run_state & CPU_IFF1) ? 1 : 0,
             (cpu->run_state & CPU_IFF2) ? 1 : 0, monitor_flags_text(cpu->f).c_str(),
             static_cast<unsigned long long>(t_states));
    return line;
}
