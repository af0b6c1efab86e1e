// The monitor's command language.
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "monitor/monitor.h"
#include "monitor/monitor_expr.h"
#include "monitor/monitor_internal.h"
#include "monitor/monitor_io.h"
#include "monitor/monitor_registers.h"
#include "monitor/monitor_state.h"
#include "shell/screen_text.h"
#include "shell/shell_state.h"
#include "state/state_file.h"
#include "z80/cpu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The help text repeats some of these limits by hand ("default 20" in the history entry), so a
// change here needs the matching change in the command table.
constexpr int DISASM_DEFAULT_LINES = 16;
constexpr int MEMORY_DEFAULT_BYTES = 128;
constexpr int HISTORY_DEFAULT = 20;
// Counts are typed in hexadecimal like other numbers, so the largest step count reads 5F5E100 at
// the prompt and in the range error.
constexpr uint32_t STEP_MAX = 100000000;
constexpr size_t PATTERN_MAX = 256;

using Words = std::vector<std::string>;

// One row of the command table. run gets the words, with words[0] in lower case, and rest, the
// text after the command word with its case and inner spaces kept. It returns true when the
// machine is to go on and false when the monitor should take another command, which is also the
// answer after an error.
struct Command {
    const char *name;
    const char *usage;
    const char *help;
    bool (*run)(const Words &words, const std::string &rest);
};

// Cuts at runs of white space and knows no quoting, so a file name with spaces comes out as
// several words; commands that accept such names take them from rest instead.
Words split(const std::string &line) {
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) i++;
        // Blanks at the end of the line leave an empty last stretch, which this test drops. No
        // word is ever empty, and callers rely on that when they look at words[0][0] or
        // words[0].back().
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

void error(const std::string &text) {
    monitor_print("error: " + text + "\n");
}

// Reports a failure itself, as byte_of and count_of do, so a caller only has to return false and
// must not print a second error.
bool address_of(const std::string &word, uint16_t *address) {
    std::string why;
    if (monitor_eval_address(word.c_str(), address, &why)) return true;
    error(why);
    return false;
}

bool byte_of(const std::string &word, uint8_t *byte) {
    std::string why;
    uint32_t value = 0;
    if (!monitor_eval_value(word.c_str(), &value, &why)) {
        error(why);
        return false;
    }
    // Negative input arrives as a large unsigned number: -1 is FFFFFFFF, passes this test and is
    // stored as FF by the cast below, while 100 is refused.
    if (value > 0xFF && value < 0xFFFFFF00u) { // -1 .. -128 are bytes too
        error("\"" + word + "\" is not a byte");
        return false;
    }
    *byte = uint8_t(value);
    return true;
}

// Both bounds are inclusive. The message gives them in hexadecimal because that is how the word
// was read: "s 0" answers that 0 is out of range (1 to 5F5E100).
bool count_of(const std::string &word, uint32_t low, uint32_t high, uint32_t *count) {
    std::string why;
    uint32_t value = 0;
    if (!monitor_eval_value(word.c_str(), &value, &why)) {
        error(why);
        return false;
    }
    if (value < low || value > high) {
        char text[96];
        snprintf(text, sizeof text, "%s is out of range (%X to %X)", word.c_str(), low, high);
        error(text);
        return false;
    }
    *count = value;
    return true;
}

// The words of a command up to "if", and the condition after it.
bool split_condition(const Words &words, Words *head, std::string *condition) {
    // Both results are emptied first, so without an "if" the caller gets all the words in head and
    // an empty condition, which stands for an unconditional point.
    head->clear();
    condition->clear();
    for (size_t i = 0; i < words.size(); i++) {
        if (strcasecmp(words[i].c_str(), "if") != 0) {
            head->push_back(words[i]);
            continue;
        }
        // The words after the first "if" are joined with single spaces: "b 7B00 if a == 3" gives
        // the head "b 7B00" and the condition "a == 3". A second "if" would become part of the
        // condition text.
        for (size_t j = i + 1; j < words.size(); j++)
            *condition += (j > i + 1 ? " " : "") + words[j];
        if (condition->empty()) {
            error("\"if\" needs a condition");
            return false;
        }
        bool result = false;
        std::string why;
        // The condition is evaluated once against the present state only to learn whether it can
        // be evaluated; the result is dropped. A mistake is thus reported when the point is set
        // and not when it is reached.
        if (!monitor_eval_condition(condition->c_str(), &result, &why)) {
            error("bad condition: " + why);
            return false;
        }
        return true;
    }
    return true;
}

// --- state ---------------------------------------------------------------

bool cmd_registers(const Words &words, const std::string &) {
    if (words.size() == 1) {
        monitor_print(monitor_state_report());
        return false;
    }
    // All assignments are checked before any is made.
    std::vector<std::pair<std::string, uint32_t>> sets;
    for (size_t i = 1; i < words.size(); i++) {
        const size_t equals = words[i].find('=');
        // The whole assignment has to be one word, since the line was split at blanks: "a=12"
        // works, while "a = 12" fails here on the word "a".
        if (equals == std::string::npos || equals == 0) {
            error("\"" + words[i] + "\" is not NAME=VALUE");
            return false;
        }
        const std::string name = words[i].substr(0, equals);
        uint32_t value = 0;
        std::string why;
        if (!monitor_eval_value(words[i].c_str() + equals + 1, &value, &why)) {
            error(why);
            return false;
        }
        // Each assignment is tried on a fresh copy of the processor state, so an unknown name or a
        // refused value leaves the real registers untouched, even when earlier words on the line
        // were good.
        CpuState probe = cpu;
        if (!monitor_register_set(&probe, name, value, &why)) {
            error(why);
            return false;
        }
        // Values are worked out before any register changes, so a value that names a register gets
        // its old contents: "r hl=sp sp=hl" exchanges the two.
        sets.emplace_back(name, value);
    }
    std::string why;
    // The reason is ignored here because the same name and value were already accepted on a copy
    // above.
    for (const auto &[name, value] : sets) monitor_register_set(&cpu, name, value, &why);
    monitor_print(monitor_state_report());
    return false;
}

bool cmd_memory(const Words &words, const std::string &) {
    if (words.size() > 3) {
        error("m takes START [END]");
        return false;
    }
    // Without START the dump goes on from where the last one ended; memory_next is moved only
    // after a successful dump.
    uint16_t start = monitor.memory_next;
    if (words.size() >= 2 && !address_of(words[1], &start)) return false;
    // END is inclusive: from 7000 the default 128 bytes run to 707F. The sum is kept in 32 bits so
    // that a start near the top, such as FFF0 giving 1006F, can be cut to FFFF below instead of
    // wrapping.
    uint32_t end = uint32_t(start) + MEMORY_DEFAULT_BYTES - 1;
    if (words.size() == 3) {
        uint16_t last = 0;
        if (!address_of(words[2], &last)) return false;
        if (last < start) {
            error("END is below START");
            return false;
        }
        end = last;
    }
    if (end > 0xFFFF) end = 0xFFFF;
    std::string out;
    // Rows begin at START and are not aligned to 16, so "m 7003" shows 7003, 7013 and so on. The
    // counter is 32 bits wide because a 16-bit one would wrap after FFF0 and the loop would not
    // end.
    for (uint32_t line = start; line <= end; line += 16) {
        char text[96];
        int at = snprintf(text, sizeof text, "%04X ", line);
        char chars[17] = {};
        for (uint32_t i = 0; i < 16; i++) {
            // Past END the hexadecimal column is filled with blanks to keep the character column
            // in place. chars stays zero from here on, so its text simply ends early.
            if (line + i > end) {
                at += snprintf(text + at, sizeof text - size_t(at), "   ");
                continue;
            }
            const uint8_t byte = mem_peek(uint16_t(line + i));
            at += snprintf(text + at, sizeof text - size_t(at), " %02X", byte);
            chars[i] = byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
        }
        snprintf(text + at, sizeof text - size_t(at), "  %s\n", chars);
        out += text;
    }
    monitor_print(out);
    // After a dump that reaches FFFF this wraps to 0000, so the next plain "m" starts again at the
    // bottom of memory.
    monitor.memory_next = uint16_t(end + 1);
    return false;
}

// Adds the bytes from word number first onwards to the vector, stopping at the first bad word.
// Success means at least one byte, which cmd_fill needs because it divides by the number of bytes.
bool bytes_of(const Words &words, size_t first, std::vector<uint8_t> *bytes) {
    for (size_t i = first; i < words.size(); i++) {
        uint8_t byte = 0;
        if (!byte_of(words[i], &byte)) return false;
        bytes->push_back(byte);
    }
    if (bytes->empty()) {
        error("no bytes given");
        return false;
    }
    return true;
}

bool cmd_write(const Words &words, const std::string &) {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    if (words.size() < 2) {
        error("> takes ADDR BYTE...");
        return false;
    }
    // All bytes are parsed before the first one is written, so a mistake late in the line changes
    // nothing in memory.
    if (!address_of(words[1], &address) || !bytes_of(words, 2, &bytes)) return false;
    // The address is 16 bits wide and wraps: two bytes written at FFFF land at FFFF and 0000.
    for (uint8_t byte : bytes) mem_write(address++, byte);
    return false;
}

bool cmd_fill(const Words &words, const std::string &) {
    uint16_t start = 0, end = 0;
    std::vector<uint8_t> bytes;
    if (words.size() < 4) {
        error("f takes START END BYTE...");
        return false;
    }
    if (!address_of(words[1], &start) || !address_of(words[2], &end)) return false;
    if (end < start) {
        error("END is below START");
        return false;
    }
    if (!bytes_of(words, 3, &bytes)) return false;
    if (bytes.size() > PATTERN_MAX) {
        error("a pattern of at most 256 bytes");
        return false;
    }
    // The pattern restarts at START and is cut off at END: "f 7000 7004 1 2" writes 01 02 01 02
    // 01. The 32-bit address lets the loop finish when END is FFFF.
    for (uint32_t a = start, i = 0; a <= end; a++, i++)
        mem_write(uint16_t(a), bytes[i % bytes.size()]);
    return false;
}

bool cmd_disassemble(const Words &words, const std::string &) {
    if (words.size() > 3) {
        error("d takes [START [END]]");
        return false;
    }
    // Without START the listing goes on after the previous one while disasm_next_valid holds, and
    // otherwise begins at PC.
    uint16_t address = monitor.disasm_next_valid ? monitor.disasm_next : cpu.pc;
    if (words.size() >= 2 && !address_of(words[1], &address)) return false;
    // 10000 means that no END was given; a typed END is a 16-bit address and cannot equal it. The
    // loop below uses it to choose between a fixed number of instructions and a range.
    uint32_t end = 0x10000;
    if (words.size() == 3) {
        uint16_t last = 0;
        if (!address_of(words[2], &last)) return false;
        if (last < address) {
            error("END is below START");
            return false;
        }
        end = last;
    }
    std::string out;
    uint32_t at = address;
    // With an END, only the first byte of an instruction is compared with it, so one that begins
    // at END is shown whole even though its other bytes lie beyond. Without an END, 16
    // instructions are shown, fewer at the top of memory.
    for (int n = 0; end == 0x10000 ? n < DISASM_DEFAULT_LINES : at <= end; n++) {
        int length = 1;
        out += monitor_instruction_lines(uint16_t(at), &length);
        at += uint32_t(length);
        // Stops at the top of memory instead of carrying on from 0000. The saved position does
        // wrap: a one-byte instruction at FFFF leaves disasm_next at 0000.
        if (at > 0xFFFF) break;
    }
    monitor_print(out);
    monitor.disasm_next = uint16_t(at);
    monitor.disasm_next_valid = true;
    return false;
}

// --- points ----------------------------------------------------------------

void point_add(MonitorPoint point) {
    // Number, enabled flag and hit count are set here whatever the caller put in them. Deleting
    // points does not lower next_number, so a number already shown to the user does not pass to a
    // later point.
    point.number = monitor.next_number++;
    point.enabled = true;
    point.hits = 0;
    monitor.points.push_back(point);
    // Changes to the points, like changes to the run mode, are followed by monitor_refresh
    // throughout these commands; a new command that touches either has to do the same.
    monitor_refresh();
    monitor_printf("%s %d set\n",
                   point.kind == PointKind::breakpoint ? "break"
                   : point.kind == PointKind::watch    ? "watch"
                                                       : "io",
                   point.number);
}

bool cmd_break(const Words &words, const std::string &) {
    Words head;
    std::string condition;
    if (!split_condition(words, &head, &condition)) return false;
    if (head.size() != 2) {
        error("b takes ADDR [if COND]");
        return false;
    }
    uint16_t address = 0;
    if (!address_of(head[1], &address)) return false;
    // A breakpoint uses the same record as a range, with start and end equal and no access bits.
    point_add(MonitorPoint{0, PointKind::breakpoint, 0, address, address, true, condition, 0});
    return false;
}

bool cmd_watch(const Words &words, const std::string &) {
    Words head;
    std::string condition;
    if (!split_condition(words, &head, &condition)) return false;
    // Index of the first address word; it moves to 2 when an access word is given. It cannot pass
    // head.size(), so the unsigned subtractions below do not wrap. In "w rw 7000 70FF" two words
    // are left, START and END.
    size_t i = 1;
    uint8_t access = MEMORY_ACCESS_WRITE;
    if (i < head.size()) {
        const std::string &kind = head[i];
        if (kind == "r" || kind == "w" || kind == "rw") {
            access = kind == "r"   ? uint8_t(MEMORY_ACCESS_READ)
                     : kind == "w" ? uint8_t(MEMORY_ACCESS_WRITE)
                                   : uint8_t(MEMORY_ACCESS_READ | MEMORY_ACCESS_WRITE);
            i++;
        }
    }
    if (head.size() - i < 1 || head.size() - i > 2) {
        error("w takes [r|w|rw] START [END] [if COND]");
        return false;
    }
    uint16_t start = 0, end = 0;
    if (!address_of(head[i], &start)) return false;
    // A single address watches just that byte; an END, when given, is part of the range.
    end = start;
    if (i + 1 < head.size() && !address_of(head[i + 1], &end)) return false;
    if (end < start) {
        error("END is below START");
        return false;
    }
    point_add(MonitorPoint{0, PointKind::watch, access, start, end, true, condition, 0});
    return false;
}

bool cmd_io(const Words &words, const std::string &) {
    Words head;
    std::string condition;
    if (!split_condition(words, &head, &condition)) return false;
    size_t i = 1;
    uint8_t access = PORT_ACCESS_IN | PORT_ACCESS_OUT;
    if (i < head.size() && (head[i] == "in" || head[i] == "out")) {
        access = head[i] == "in" ? uint8_t(PORT_ACCESS_IN) : uint8_t(PORT_ACCESS_OUT);
        i++;
    }
    if (head.size() - i < 1 || head.size() - i > 2) {
        error("io takes [in|out] PORT [END]");
        return false;
    }
    uint32_t start = 0, end = 0;
    // Ports are read as plain values from 0 to FF and not as 16-bit addresses, so 100 is refused
    // instead of being cut to 00.
    if (!count_of(head[i], 0, 0xFF, &start)) return false;
    end = start;
    if (i + 1 < head.size() && !count_of(head[i + 1], 0, 0xFF, &end)) return false;
    if (end < start) {
        error("END is below PORT");
        return false;
    }
    point_add(
        MonitorPoint{0, PointKind::io, access, uint16_t(start), uint16_t(end), true, condition, 0});
    return false;
}

bool cmd_list(const Words &, const std::string &) {
    if (monitor.points.empty() && !monitor.break_once_active) {
        monitor_print("no breakpoints or watchpoints\n");
        return false;
    }
    std::string out;
    char text[160];
    // The one-time break from --break is not in the points vector and has no number, so it is
    // listed with "-". It cannot be named to del, dis or en; a bare "del" clears it.
    if (monitor.break_once_active) {
        snprintf(text, sizeof text, "-  break %04X%s once (--break)\n", monitor.break_once_at,
                 monitor_label_suffix(monitor.break_once_at).c_str());
        out += text;
    }
    for (const MonitorPoint &p : monitor.points) {
        // Both tables are indexed by the access bits, which depends on read and in being 1 and
        // write and out being 2; both bits together give 3, the last entry.
        static const char *const memory_kinds[] = {"", "r", "w", "rw"};
        static const char *const port_kinds[] = {"", "in", "out", "in/out"};
        switch (p.kind) {
        case PointKind::breakpoint:
            snprintf(text, sizeof text, "%d  break %04X%s", p.number, p.start,
                     monitor_label_suffix(p.start).c_str());
            break;
        case PointKind::watch:
            snprintf(text, sizeof text, "%d  watch %s %04X-%04X", p.number,
                     memory_kinds[p.access & 3], p.start, p.end);
            break;
        case PointKind::io:
            snprintf(text, sizeof text, "%d  io %s %02X-%02X", p.number, port_kinds[p.access & 3],
                     p.start, p.end);
            break;
        }
        out += text;
        // The condition is added straight to the string because its length is up to the user and
        // text is a fixed buffer.
        if (!p.condition.empty()) out += " if " + p.condition;
        snprintf(text, sizeof text, "%s, %u hit%s\n", p.enabled ? "" : " (disabled)", p.hits,
                 p.hits == 1 ? "" : "s");
        out += text;
    }
    monitor_print(out);
    return false;
}

// Finds the point named by words[1], or reports the error and returns null. The pointer leads into
// the points vector, so it holds only until a point is added or erased.
MonitorPoint *point_numbered(const Words &words) {
    if (words.size() != 2) {
        error(words[0] + " takes N");
        return nullptr;
    }
    char *end = nullptr;
    // Point numbers are read as decimal, unlike other numbers, to match what bl prints: "del 12"
    // means twelve. A word with anything after the digits, such as "3x", leaves *end non-zero and
    // matches no point.
    const long number = strtol(words[1].c_str(), &end, 10);
    for (MonitorPoint &p : monitor.points)
        if (*end == '\0' && p.number == number) return &p;
    error("no breakpoint or watchpoint " + words[1]);
    return nullptr;
}

bool cmd_delete(const Words &words, const std::string &) {
    if (words.size() == 1) {
        monitor.points.clear();
        monitor.break_once_active = false;
        monitor_refresh();
        monitor_print("all deleted\n");
        return false;
    }
    MonitorPoint *p = point_numbered(words);
    if (!p) return false;
    // Printed before the erase, because afterwards p no longer refers to the deleted point.
    monitor_printf("deleted %d\n", p->number);
    monitor.points.erase(monitor.points.begin() + (p - monitor.points.data()));
    monitor_refresh();
    return false;
}

bool cmd_enable(const Words &words, const std::string &) {
    MonitorPoint *p = point_numbered(words);
    if (!p) return false;
    // Serves both "en" and "dis". The comparison works for "EN" too, since monitor_command puts
    // the command word in lower case. The hit count is left as it is.
    p->enabled = words[0] == "en";
    monitor_refresh();
    return false;
}

// --- running ---------------------------------------------------------------

bool cmd_step(const Words &words, const std::string &) {
    uint32_t count = 1;
    // count_of has already reported a bad count, so only the wrong number of words is reported
    // below. N is hexadecimal: "s 10" runs 16 instructions.
    if (words.size() > 2 || (words.size() == 2 && !count_of(words[1], 1, STEP_MAX, &count))) {
        if (words.size() > 2) error("s takes [N]");
        return false;
    }
    // Nothing runs here. The running commands only record the mode and its data in monitor;
    // returning true is what lets the machine go on.
    monitor.mode = RunMode::step;
    monitor.steps_left = count;
    monitor_refresh();
    return true;
}

// The instruction at pc that "n" runs as a whole, and its length; 0 for
// another instruction.
int step_over_length(uint16_t pc) {
    // These are the instructions that can take many steps before the one after them is reached:
    // calls, loops, repeats and HALT. The masks drop the condition or vector bits, so C4, CC up to
    // FC count as CALL cc, and C7, CF up to FF as RST.
    const uint8_t op = mem_peek(pc);
    if (op == 0xCD || (op & 0xC7) == 0xC4) return 3;                         // CALL, CALL cc
    if ((op & 0xC7) == 0xC7 || op == 0x76) return 1;                         // RST, HALT
    if (op == 0x10) return 2;                                                // DJNZ
    // The mask F4 ignores the bits that choose direction and kind, so ED B0 to B3 and ED B8 to BB
    // match: LDIR, CPIR, INIR, OTIR and their decrementing forms.
    if (op == 0xED && (mem_peek(uint16_t(pc + 1)) & 0xF4) == 0xB0) return 2; // LDIR class
    return 0;
}

bool cmd_next(const Words &words, const std::string &) {
    if (words.size() != 1) {
        error("n takes nothing");
        return false;
    }
    const int length = step_over_length(cpu.pc);
    // Any other instruction is finished in one step, so "n" then does the same as "s".
    if (length == 0) {
        monitor.mode = RunMode::step;
        monitor.steps_left = 1;
    } else {
        monitor.mode = RunMode::step_over;
        // The address right after the instruction: a CALL at 7B00 gives 7B03. The cast wraps at
        // the top of memory as PC does. SP is recorded with it, as it stands before the
        // instruction runs.
        monitor.target = uint16_t(cpu.pc + length);
        monitor.sp_mark = cpu.sp;
    }
    monitor_refresh();
    return true;
}

bool cmd_return(const Words &words, const std::string &) {
    if (words.size() != 1) {
        error("ret takes nothing");
        return false;
    }
    monitor.mode = RunMode::leave;
    // No return address is looked up on the stack; the present SP is all that is recorded, so the
    // command depends on where in the routine it is given.
    monitor.sp_mark = cpu.sp;
    monitor_refresh();
    return true;
}

bool cmd_go(const Words &words, const std::string &) {
    if (words.size() > 2) {
        error(words[0] + " takes [ADDR]");
        return false;
    }
    if (words.size() == 2) {
        // "g" and "x" share this function and differ only here: x accepts no address.
        if (words[0] == "x") {
            error("x takes nothing");
            return false;
        }
        uint16_t address = 0;
        if (!address_of(words[1], &address)) return false;
        cpu.pc = address;
        // A processor stopped in HALT would otherwise still count as halted at the new address. A
        // plain "g" leaves the halt as it is.
        cpu.run_state &= uint8_t(~CPU_HALTED);
    }
    monitor.mode = RunMode::go;
    monitor_refresh();
    return true;
}

bool cmd_until(const Words &words, const std::string &) {
    uint16_t address = 0;
    if (words.size() != 2) {
        error("until takes ADDR");
        return false;
    }
    if (!address_of(words[1], &address)) return false;
    monitor.mode = RunMode::until;
    // The target is kept in monitor and not among the points, so bl does not list it. It is the
    // same field "n" uses, and giving either command replaces the other's address.
    monitor.target = address;
    monitor_refresh();
    return true;
}

bool cmd_frame(const Words &words, const std::string &) {
    if (words.size() != 1) {
        error("frame takes nothing");
        return false;
    }
    monitor.mode = RunMode::frame;
    monitor_refresh();
    return true;
}

bool cmd_cycles(const Words &words, const std::string &) {
    const uint64_t now = monitor_t_states();
    if (words.size() == 2 && words[1] == "reset") {
        monitor.cycles_mark = now;
    } else if (words.size() != 1) {
        error("cycles takes [reset]");
        return false;
    }
    // Without this the unsigned difference below would wrap to a huge number. With a mark of 5000
    // and a count that has restarted and reached 200, the mark becomes 0 and 200 is shown for
    // both.
    if (monitor.cycles_mark > now) monitor.cycles_mark = 0; // a reset came in between
    monitor_printf("T=%llu since reset, %llu since the mark\n",
                   static_cast<unsigned long long>(now),
                   static_cast<unsigned long long>(now - monitor.cycles_mark));
    return false;
}

bool cmd_history(const Words &words, const std::string &) {
    uint32_t count = HISTORY_DEFAULT;
    if (words.size() > 2 ||
        (words.size() == 2 && !count_of(words[1], 1, MONITOR_HISTORY_SIZE, &count))) {
        if (words.size() > 2) error("history takes [N]");
        return false;
    }
    // history_count goes on counting past the size of the buffer, so what can be shown is the
    // smaller of the two.
    const uint32_t kept = std::min<uint32_t>(monitor.history_count, MONITOR_HISTORY_SIZE);
    if (kept == 0) {
        monitor_print("no history yet\n");
        return false;
    }
    count = std::min(count, kept);
    std::string out;
    // Oldest first. The mask turns the running count into a place in the ring, which needs a size
    // that is a power of two: with 20000 recorded and 20 asked for, i runs from 19980 to 19999 and
    // starts at slot 3596 of 16384.
    for (uint32_t i = monitor.history_count - count; i != monitor.history_count; i++) {
        const HistoryEntry &e = monitor.history[i & (MONITOR_HISTORY_SIZE - 1)];
        int length = 0;
        // Only the address comes from the history; the instruction is read from memory as it is
        // now, so code that has since been overwritten shows its new bytes beside the old
        // registers.
        std::string text = monitor_instruction_lines(e.pc, &length);
        // Only the instruction line, without a label line.
        const size_t newline = text.rfind('\n', text.size() - 2);
        if (newline != std::string::npos) text = text.substr(newline + 1);
        text.pop_back();
        char regs[128];
        snprintf(regs, sizeof regs, "  AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X\n",
                 e.af, e.bc, e.de, e.hl, e.ix, e.iy, e.sp);
        // Pads short lines so that the registers line up; a longer instruction line is kept whole
        // and pushes them to the right.
        if (text.size() < 40) text.resize(40, ' ');
        out += text + regs;
    }
    monitor_print(out);
    return false;
}

// "save! FILE ..." and "trace! FILE" replace an existing file.
bool replaces(const Words &words) {
    // words[0] is the command word as matched in the table, so it is not empty and back() is
    // valid.
    return words[0].back() == '!';
}

// Why a file to be written was refused; `again` is the command that replaces it.
void refused(const std::string &path, const std::string &why, const std::string &again) {
    // This compares with the exact wording output_file_create gives for an existing file. If that
    // wording changes, the hint about the replacing command is lost and the plain message appears.
    if (why == "it exists")
        error(path + " exists; \"" + again + "\" replaces it");
    else
        error("cannot write " + path + ": " + why);
}

bool cmd_trace(const Words &words, const std::string &rest) {
    if (words.size() < 2) {
        error(words[0] + " takes FILE or off");
        return false;
    }
    // A running trace is ended first because both would use the same trace_output. If the new file
    // is then refused, the old trace stays ended.
    if (monitor.trace) monitor_print(monitor_trace_end());
    // "off" counts only as the sole argument. With no trace running, "trace off" does nothing and
    // prints nothing.
    if (words.size() == 2 && words[1] == "off") return false;
    std::string why;
    if (!output_file_create(monitor.trace_output, rest.c_str(), replaces(words), &why)) {
        refused(rest, why, "trace! " + rest);
        return false;
    }
    // monitor.trace is set only once the file exists. It is the same FILE that trace_output holds,
    // so closing goes through that output and not through this pointer.
    monitor.trace = monitor.trace_output.file;
    monitor.trace_error = 0;
    monitor_printf("tracing to %s\n", rest.c_str());
    return false;
}

// --- files -----------------------------------------------------------------

bool cmd_symbols(const Words &words, const std::string &rest) {
    if (words.size() == 1) {
        std::string out;
        char text[96];
        for (const Symbol &s : monitor.symbols.symbols) {
            snprintf(text, sizeof text, "%04X %s\n", s.value, s.name.c_str());
            out += text;
        }
        monitor_print(out.empty() ? std::string("no labels\n") : out);
        return false;
    }
    // The file name is taken from rest, so it may contain spaces. A message can come with a
    // successful load as well, and is then added after the label count.
    const SymbolLoadResult result = symbols_load(monitor.symbols, rest.c_str());
    if (!result.ok) {
        error(rest + ": " + result.message);
        return false;
    }
    monitor_printf("%zu labels from %s (%s)%s%s\n", result.added, rest.c_str(),
                   symbols_format_name(result.format), result.message.empty() ? "" : "; ",
                   result.message.c_str());
    return false;
}

// Up to `limit` bytes of a regular file. Opened without waiting, so that a
// FIFO never holds the machine up; a FIFO, a device or a folder is refused.
bool read_regular_file(const std::string &path, size_t limit, std::vector<uint8_t> *bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error("cannot read " + path + ": " + strerror(errno));
        return false;
    }
    struct stat info;
    const char *why = nullptr;
    // The check is made on the open descriptor and not on the path, so it describes the very file
    // that is read below even if the name is given to another one meanwhile.
    if (fstat(fd, &info) != 0)
        why = strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        why = "it is not a regular file";
    if (why) {
        close(fd);
        error("cannot read " + path + ": " + why);
        return false;
    }
    bytes->resize(limit);
    size_t got = 0;
    // read may return less than was asked for, so it is repeated until the limit or the end of the
    // file. A call interrupted by a signal, such as Ctrl-C, is simply made again.
    while (got < limit) {
        const ssize_t n = read(fd, bytes->data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Reported before close, which could change errno.
            error("cannot read " + path + ": " + strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    bytes->resize(got);
    return true;
}

bool cmd_load(const Words &words, const std::string &) {
    // FILE must be a single word here, because the address follows it; a name with spaces gives
    // too many words.
    if (words.size() != 3) {
        error("load takes FILE ADDR");
        return false;
    }
    uint16_t address = 0;
    if (!address_of(words[2], &address)) return false;
    const size_t room = 0x10000 - address;
    std::vector<uint8_t> bytes;
    // One byte more than fits is asked for, so a file that is too long can be told from one that
    // fits exactly without reading all of it. At FFF0 the room is 16: a 20-byte file yields 17
    // bytes, of which 16 are loaded.
    if (!read_regular_file(words[1], room + 1, &bytes)) return false;
    const size_t got = bytes.size();
    // An empty file is refused here; the end address printed below, address + count - 1, would
    // otherwise lie before the start.
    if (got == 0) {
        error(words[1] + " is empty; nothing loaded");
        return false;
    }
    const size_t count = std::min(got, room);
    for (size_t i = 0; i < count; i++) mem_write(uint16_t(address + i), bytes[i]);
    monitor_printf("%zu bytes at %04X-%04X%s\n", count, address, unsigned(address + count - 1),
                   got > room ? "; the rest of the file does not fit below 10000" : "");
    return false;
}

bool cmd_save(const Words &words, const std::string &) {
    if (words.size() != 4) {
        error(words[0] + " takes FILE START END");
        return false;
    }
    uint16_t start = 0, end = 0;
    if (!address_of(words[2], &start) || !address_of(words[3], &end)) return false;
    if (end < start) {
        error("END is below START");
        return false;
    }
    std::vector<uint8_t> bytes;
    // END is included, so 7000 to 70FF gives 256 bytes. The 32-bit counter lets the loop end at
    // FFFF.
    for (uint32_t a = start; a <= end; a++) bytes.push_back(mem_peek(uint16_t(a)));
    OutputFile out;
    std::string why;
    FILE *file = output_file_create(out, words[1].c_str(), replaces(words), &why);
    if (!file) {
        refused(words[1], why, "save! " + words[1] + " " + words[2] + " " + words[3]);
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The first failure is the one reported. errno is cleared before the close so that a value
    // found there afterwards belongs to the close; EIO stands in when neither step left a reason.
    int failure = ok ? 0 : errno;
    errno = 0;
    // ok tells the close whether the contents are complete. A failed write therefore has to come
    // through here too and must not return early.
    if (output_file_close(out, ok) != 0) {
        if (failure == 0) failure = errno != 0 ? errno : EIO;
        error("cannot write " + words[1] + ": " + strerror(failure) + "; " + words[1] +
              " was not changed");
        return false;
    }
    monitor_printf("%zu bytes saved\n", bytes.size());
    return false;
}

bool cmd_load_vz(const Words &words, const std::string &rest) {
    if (words.size() < 2) {
        error("loadvz takes FILE");
        return false;
    }
    // The host may leave this out, so it is tested before the call.
    if (!monitor_host.load_file) {
        error("loadvz is not available here");
        return false;
    }
    if (monitor_host.load_file(rest.c_str()) != 0) {
        error("nothing loaded from " + rest);
        return false;
    }
    monitor_print(monitor_state_report());
    return false;
}

bool cmd_screen(const Words &, const std::string &) {
    ScreenText screen;
    screen_text_read(&screen);
    std::string out;
    // The cells are one block with no end marks between rows, so each row is cut out by its
    // length.
    for (int row = 0; row < SCREEN_TEXT_ROWS; row++)
        out += std::string(screen.cells + row * SCREEN_TEXT_COLUMNS, SCREEN_TEXT_COLUMNS) + "\n";
    monitor_print(out);
    return false;
}

bool cmd_reset(const Words &, const std::string &) {
    machine_reset();
    // The T-state count starts again with the reset, so the mark has to go back to 0 with it. The
    // points and labels are not touched here.
    monitor.cycles_mark = 0;
    monitor_print(monitor_state_report());
    return false;
}

// Taken and put back where the processor stopped, in the middle of a frame:
// the processor, memory and devices exactly; the picture's lines of the
// frame so far are drawn again from memory.
bool cmd_state(const Words &words, const std::string &rest) {
    if (words.size() < 3 || (words[1] != "save" && words[1] != "load")) {
        error("state takes save FILE or load FILE");
        return false;
    }
    // The name as typed, spaces and case kept.
    const size_t name_at = rest.find_first_not_of(" \t", words[1].size());
    if (name_at == std::string::npos) {
        error("state takes save FILE or load FILE");
        return false;
    }
    // rest begins with "save" or "load", so the search started just after that word: in "save my
    // file" it starts at 4, finds the name at 5 and yields "my file".
    const std::string name = rest.substr(name_at);
    std::string reason, warnings;
    if (words[1] == "save") {
        if (state_save_file(name.c_str(), &reason) != 0)
            error("cannot write the state " + name + ": " + reason);
        else
            monitor_printf("state saved into %s\n", name.c_str());
        return false;
    }
    const int result = state_load_file(name.c_str(), &reason, &warnings);
    // Warnings are printed whether the load succeeded or not, and before the result.
    monitor_print(warnings);
    if (result != 0) {
        error("the state " + name + " was not loaded: " + reason);
        return false;
    }
    monitor_print(monitor_state_report());
    return false;
}

bool cmd_quit(const Words &, const std::string &) {
    // Only clears the flag. Returning true ends the stop, so that control gets back to the code
    // that looks at it.
    emulator_running = 0;
    return true;
}

// Declared ahead because the table below names cmd_help, while cmd_help itself walks the table.
bool cmd_help(const Words &words, const std::string &);

// Names must be in lower case, since several functions compare words[0], which has been lowered,
// with them. They match only as whole words, with no abbreviations. A form with "!" needs its own
// row; it shares the function of the plain form, which looks at the last character to tell them
// apart.
const Command commands[] = {
    {"r", "r [NAME=VALUE ...]", "show the registers, or set them (r pc=7b00 a=12 f=44)",
     cmd_registers},
    {"m", "m [START [END]]", "memory as hex and characters, as the processor sees it", cmd_memory},
    {">", "> ADDR BYTE...", "write bytes as the processor would", cmd_write},
    {"f", "f START END BYTE...", "fill a range with a repeated pattern", cmd_fill},
    {"d", "d [START [END]]", "disassemble (from PC, or on from the last d)", cmd_disassemble},
    {"b", "b ADDR [if COND]", "break before the instruction at ADDR runs", cmd_break},
    {"w", "w [r|w|rw] START [END] [if COND]",
     "watch memory reads and/or writes (default w); stop after the instruction", cmd_watch},
    {"io", "io [in|out] PORT [END] [if COND]", "break on I/O to those ports", cmd_io},
    {"bl", "bl", "list breakpoints and watchpoints", cmd_list},
    {"del", "del [N]", "delete one, or all", cmd_delete},
    {"dis", "dis N", "disable one", cmd_enable},
    {"en", "en N", "enable one", cmd_enable},
    {"s", "s [N]", "step N instructions (into calls)", cmd_step},
    {"n", "n", "step over a CALL, RST, DJNZ, LDIR-class or HALT", cmd_next},
    {"ret", "ret", "run until the current routine returns", cmd_return},
    {"g", "g [ADDR]", "go on (from ADDR)", cmd_go},
    {"x", "x", "leave the monitor; the machine goes on", cmd_go},
    {"until", "until ADDR", "go on until ADDR (a one-shot breakpoint)", cmd_until},
    {"frame", "frame", "run to the start of the next frame", cmd_frame},
    {"cycles", "cycles [reset]", "T-states since reset and since the last cycles reset",
     cmd_cycles},
    {"history", "history [N]", "the last N instructions executed (default 20, 16384 kept)",
     cmd_history},
    {"trace", "trace FILE | trace off", "log every executed instruction to a new FILE", cmd_trace},
    {"trace!", "trace! FILE", "as trace, replacing FILE if it exists", cmd_trace},
    {"sym", "sym [FILE]", "load labels (pasmo, z80asm -L, ADDR NAME), or list them", cmd_symbols},
    {"load", "load FILE ADDR", "raw bytes from FILE into memory at ADDR", cmd_load},
    {"save", "save FILE START END", "raw bytes of memory into a new FILE", cmd_save},
    {"save!", "save! FILE START END", "as save, replacing FILE if it exists", cmd_save},
    {"loadvz", "loadvz FILE", "load a file as --load does", cmd_load_vz},
    {"screen", "screen", "the text screen, as --screen-text writes it", cmd_screen},
    {"reset", "reset", "reset the machine (cold), as the menu's RESET", cmd_reset},
    {"state", "state save FILE | state load FILE", "save or load the whole machine's state",
     cmd_state},
    {"help", "help [COMMAND]", "this list, or one command", cmd_help},
    {"quit", "quit", "end TARN (status 0, results written)", cmd_quit},
};

bool cmd_help(const Words &words, const std::string &) {
    std::string out;
    char text[200];
    for (const Command &c : commands) {
        // With a name given, only its own row passes, so "help trace" does not list "trace!".
        if (words.size() >= 2 && words[1] != c.name) continue;
        snprintf(text, sizeof text, "%-34s %s\n", c.usage, c.help);
        out += text;
    }
    // Can be empty only when a name was given and matched no row, so words[1] exists here.
    if (out.empty()) {
        error("no command \"" + words[1] + "\"");
        return false;
    }
    if (words.size() == 1)
        out += "Numbers are hexadecimal (7B00, $7B00, 0x7B00), #123 decimal; labels and registers\n"
               "may stand for addresses, with + and - (loop+3). COND: a==3, hl>=7000, z, nc,\n"
               "peek(7820)!=0, joined by && and ||.\n";
    monitor_print(out);
    return false;
}

} // namespace

// Runs one line and returns true when the machine is to go on. Blank lines and lines beginning
// with ";" do nothing.
bool monitor_command(const std::string &given, int source) {
    (void)source;
    // ">7000 41" as "> 7000 41" (built anew: GCC 12 warns falsely of an
    // overlapping copy in insert here).
    std::string line = given;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '>' && first + 1 < line.size() &&
        line[first + 1] != ' ')
        line = line.substr(0, first + 1) + " " + line.substr(first + 1);
    const Words words = split(line);
    if (words.empty() || words[0][0] == ';') return false;
    // The rest of the line after the command word, for file names.
    size_t at = line.find(words[0]) + words[0].size();
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) at++;
    // Starts at the first character after the command word and its blanks, and the loop below
    // trims the end. "load" and "save" in cmd_state are found by position in this text, so it must
    // not begin with a blank.
    std::string rest = line.substr(at);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    for (const Command &c : commands) {
        if (strcasecmp(words[0].c_str(), c.name) != 0) continue;
        // Only the command word is lowered, on a copy; file names and other arguments keep their
        // case.
        Words lowered = words;
        for (char &ch : lowered[0]) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // The command's own reads and writes are not the program's: no watch
        // sees them.
        const bool held = monitor.hooks_held;
        // Set for the length of the command, together with the two watches removed below. The
        // earlier value is kept and put back instead of plain false, so a call made while the
        // hooks are already held leaves them held.
        monitor.hooks_held = true;
        memory_watch_set(nullptr);
        port_watch = nullptr;
        const bool go_on = c.run(lowered, rest);
        // Put back before the refresh, so that monitor_refresh works from the caller's setting and
        // not from the one used during the command.
        monitor.hooks_held = held;
        monitor_refresh();
        return go_on;
    }
    // A long run of characters without blanks is cut to 40 in the answer.
    std::string name = words[0].size() > 40 ? words[0].substr(0, 40) + "..." : words[0];
    error("unknown command \"" + name + "\" (help lists them)");
    return false;
}
