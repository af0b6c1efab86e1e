/*
 * Evaluates typed expressions against the live registers, symbol table and memory, parsing and
 * computing in one pass. Each entry point builds a Parser on the text and runs one top rule, sum()
 * for values or condition() for tests. It then calls finish(), which rejects leftover text, and
 * stores the result only on success. The rules share one cursor and one failure flag: after a
 * failure they still return numbers, and these mean nothing until finish() has been asked.
 */
#include "monitor/monitor_expr.h"

#include "machine/memory.h"
#include "machine/reset.h"
#include "monitor/monitor_registers.h"
#include "monitor/monitor_state.h"
#include "z80/cpu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Recursive descent over the text; each rule computes its value as it goes,
// as everything it reads is free of side effects.
struct Parser {
    const char *p;
    std::string *error;
    bool failed = false;

    // Keeps the first reason only. Parsing unwinds through callers that may fail again, for
    // instance on a missing ")", and those later messages would hide the real cause.
    void fail(const std::string &reason) {
        if (!failed) *error = reason;
        failed = true;
    }

    void skip_space() {
        while (*p == ' ' || *p == '\t') p++;
    }

    // Moves past the token only on a match, so callers can try alternatives in turn. Leading
    // blanks are consumed either way. It compares plain prefixes, so a longer operator must be
    // tried before its own prefix.
    bool take(const char *token) {
        skip_space();
        const size_t length = strlen(token);
        if (strncmp(p, token, length) != 0) return false;
        p += length;
        return true;
    }

    static bool name_start(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' ||
               c == '?';
    }
    static bool name_char(char c) {
        return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
    }

    // A run of digits in the base; false when there is none or it overflows.
    bool digits(int base, uint32_t *value) {
        const char *start = p;
        uint64_t v = 0;
        // Scans hexadecimal digits whatever the base, then stops at one too big for it. With #12A
        // the scan stops at A, and the check after the loop rejects the whole number instead of
        // reading 12.
        while (std::isxdigit(static_cast<unsigned char>(*p))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            const int d = c <= '9' ? c - '0' : c - 'a' + 10;
            if (d >= base) break;
            v = v * uint64_t(base) + uint64_t(d);
            // Tested after every digit, so v is at most FFFFFFFF before the next multiplication
            // and the 64-bit sum cannot wrap.
            if (v > 0xFFFFFFFFu) {
                fail("number too large");
                return false;
            }
            p++;
        }
        if (p == start || name_char(*p)) {
            fail(std::string("bad number \"") +
                 std::string(start, strcspn(start, " \t()+-=!<>&|")) + "\"");
            return false;
        }
        *value = uint32_t(v);
        return true;
    }

    std::string read_name() {
        const char *start = p;
        while (name_char(*p)) p++;
        if (*p == '\'') p++; // af', bc', de', hl'
        return std::string(start, size_t(p - start));
    }

    // A name as a value: register, label, hexadecimal number.
    bool name_value(const std::string &name, uint32_t *value) {
        int bits = 0;
        // The order decides what an ambiguous name means: "a" gives the register, while $a or 0a
        // goes through digits() and gives the number 10.
        if (monitor_register_get(&cpu, name, value, &bits)) return true;
        uint16_t address = 0;
        if (symbols_value_of(monitor.symbols, name, address)) {
            *value = address;
            return true;
        }
        // Eight hexadecimal digits are the most that fit 32 bits, so strtoul below cannot exceed
        // the result type.
        bool hex = !name.empty() && name.size() <= 8;
        for (char c : name) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex) {
            *value = uint32_t(strtoul(name.c_str(), nullptr, 16));
            return true;
        }
        fail("unknown label or register \"" + name + "\"");
        return false;
    }

    uint32_t term() {
        skip_space();
        uint32_t value = 0;
        if (*p == '#') {
            p++;
            digits(10, &value);
        } else if (*p == '$') {
            p++;
            digits(16, &value);
        } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
            digits(16, &value);
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            digits(16, &value);
        } else if (*p == '-') {
            p++;
            // Negates one term only, modulo 2^32: -1+3 is FFFFFFFF + 3, which wraps to 2.
            value = 0u - term();
        } else if (name_start(*p)) {
            const std::string name = read_name();
            // Without a "(" after it, peek is looked up like any other name.
            if (strcasecmp(name.c_str(), "peek") == 0 && take("(")) {
                const uint32_t address = sum();
                if (!take(")")) fail("peek( needs a closing )");
                // The address is cut to 16 bits, so peek(10000) reads address 0000. After a
                // failure the byte read is discarded with the rest.
                return mem_peek(uint16_t(address));
            }
            name_value(name, &value);
        } else if (*p == '\0') {
            fail("a value is missing");
        } else {
            fail(std::string("unexpected \"") + *p + "\"");
        }
        return value;
    }

    // Works left to right in unsigned 32-bit arithmetic, so 5-3-1 is 1 and a result below zero
    // wraps.
    uint32_t sum() {
        uint32_t value = term();
        while (!failed) {
            skip_space();
            if (*p == '+') {
                p++;
                value += term();
            } else if (*p == '-') {
                p++;
                value -= term();
            } else {
                break;
            }
        }
        return value;
    }

    // A flag name standing alone (not followed by an operator that makes it
    // a register or label): its test, or -1.
    int flag_test() {
        static const struct {
            const char *name;
            uint8_t mask;
            bool set;
        } flags[] = {{"z", FLAG_Z, true},   {"nz", FLAG_Z, false}, {"c", FLAG_C, true},
                     {"nc", FLAG_C, false}, {"pe", FLAG_PV, true}, {"po", FLAG_PV, false},
                     {"m", FLAG_S, true},   {"p", FLAG_S, false}};
        skip_space();
        const char *start = p;
        if (!name_start(*p)) return -1;
        const std::string name = read_name();
        const char *after = p;
        skip_space();
        // Tells flag c from register c: "c && z" tests the carry flag, whereas "c == 5" is left
        // for sum() to read as a register.
        const bool alone =
            *p == '\0' || *p == ')' || strncmp(p, "&&", 2) == 0 || strncmp(p, "||", 2) == 0;
        for (const auto &flag : flags)
            if (alone && strcasecmp(flag.name, name.c_str()) == 0)
                return (((cpu.f & flag.mask) != 0) == flag.set) ? 1 : 0;
        (void)after;
        // Puts the cursor back so that sum() can read the same name again as a value.
        p = start;
        return -1;
    }

    bool comparison() {
        skip_space();
        // The "!" negates the whole comparison after it: !a == 5 means !(a == 5). A "!=" is not
        // taken as a negation.
        if (*p == '!' && p[1] != '=') {
            p++;
            return !comparison();
        }
        if (*p == '(') {
            // A parenthesised condition; a value in parentheses is not needed
            // as values have no operators that bind tighter than + and -.
            p++;
            const bool inner = condition();
            if (!take(")")) fail("a ) is missing");
            return inner;
        }
        const int flag = flag_test();
        if (flag >= 0) return flag == 1;
        const uint32_t left = sum();
        skip_space();
        // The two-character operators come first, as "<" would also match the start of "<=" and
        // leave "=" behind. The switch below depends on these positions.
        static const char *const operators[] = {"==", "!=", "<=", ">=", "<", ">"};
        for (int i = 0; i < 6; i++) {
            if (!take(operators[i])) continue;
            const uint32_t right = sum();
            switch (i) {
            case 0: return left == right;
            case 1: return left != right;
            case 2: return left <= right;
            case 3: return left >= right;
            case 4: return left < right;
            default: return left > right;
            }
        }
        // One operator at most is read here, so in 1 < 2 < 3 the second "<" is left over and
        // finish() reports it.
        return left != 0;
    }

    bool conjunction() {
        bool value = comparison();
        while (!failed && take("&&")) value = comparison() && value;
        return value;
    }

    bool condition() {
        bool value = conjunction();
        while (!failed && take("||")) value = conjunction() || value;
        return value;
    }

    // Must run after the top rule: a rule stops quietly at text it cannot use, and only this check
    // turns the remainder into an error.
    bool finish() {
        skip_space();
        if (!failed && *p != '\0') fail(std::string("unexpected \"") + p + "\"");
        return !failed;
    }
};

} // namespace

bool monitor_eval_value(const char *text, uint32_t *value, std::string *error) {
    Parser parser{text, error};
    const uint32_t v = parser.sum();
    if (!parser.finish()) return false;
    *value = v;
    return true;
}

bool monitor_eval_address(const char *text, uint16_t *address, std::string *error) {
    uint32_t value = 0;
    if (!monitor_eval_value(text, &value, error)) return false;
    // Wrapped results are caught here too: 0-1 is FFFFFFFF and is refused, not cut to FFFF.
    if (value > 0xFFFF) {
        char reason[64];
        snprintf(reason, sizeof reason, "%X is not an address (0 to FFFF)", value);
        *error = reason;
        return false;
    }
    *address = uint16_t(value);
    return true;
}

bool monitor_eval_condition(const char *text, bool *result, std::string *error) {
    Parser parser{text, error};
    const bool v = parser.condition();
    if (!parser.finish()) return false;
    *result = v;
    return true;
}
