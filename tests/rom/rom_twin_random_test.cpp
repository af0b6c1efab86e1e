// Random but valid BASIC, from a fixed seed, typed into the image and run
// by its native twin: the assembly of the expressions, the functions, the
// variables and arrays and the program lines must print what the C does,
// errors included. Cases that once differed stay in a table of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/rom/basic_host.h"
#include "tests/rom/rom_rig.h"

namespace {

// The native twin's output laid out on 32-column rows as the screen does
// (a full row wraps, so a new line after it leaves an empty row), each row
// without its trailing blanks; the number of rows in 'rows'.
std::string host_rows(const std::string &out, int &rows) {
    std::vector<std::string> r(1);
    for (char c : out) {
        if (c == '\n') {
            r.emplace_back();
            continue;
        }
        r.back().push_back(c);
        if (r.back().size() == 32) r.emplace_back();
    }
    if (r.back().empty()) r.pop_back(); // the row the prompt comes on, else it takes a new one
    std::string joined;
    for (size_t i = 0; i < r.size(); i++) {
        std::string s = r[i];
        s.erase(s.find_last_not_of(' ') + 1);
        if (i) joined += '|';
        joined += s;
    }
    rows = static_cast<int>(r.size());
    return joined;
}

// Runs the command on both; false (with the test failed) when they differ.
bool same_on_both(RomRig &rig, const std::string &command) {
    basic_host.column = 0; // the image's prompt leaves the cursor there
    const std::string out = basic_host_run(command);
    const size_t first = command.find_first_not_of(' ');
    if (out.empty() && first != std::string::npos && command[first] >= '0' &&
        command[first] <= '9') {
        // a program line: stored alike, the program's bytes the same
        rig.type(command + "\n");
        rig.run_frames(5);
        auto word = [](const uint8_t *m, uint16_t a) { return m[a] | m[a + 1] << 8; };
        const uint16_t end = static_cast<uint16_t>(word(vz_mem, V_PROG_END));
        EXPECT_EQ(word(rig.mem, V_PROG_END), end) << command;
        for (uint16_t a = PROG_DEFAULT; a < end; a++)
            if (rig.mem[a] != vz_mem[a]) {
                ADD_FAILURE() << command << ": the program differs at " << a;
                return false;
            }
        return word(rig.mem, V_PROG_END) == end;
    }
    int rows = 0;
    const std::string host = host_rows(out, rows);
    EXPECT_LE(rows + 3 + static_cast<int>(command.size()) / 32, 16)
        << command << ": the output scrolls";
    const std::string image = rig.printed_by(command);
    bool plain = true;
    for (char c : out) plain &= c == '\n' || (c >= 32 && c < 96);
    if (!plain) {
        // codes the screen shows otherwise: the error alone
        auto error = [](const std::string &s) {
            size_t at = s.rfind('?');
            return at == std::string::npos || s.find(" ERROR", at) == std::string::npos
                       ? ""
                       : s.substr(at);
        };
        EXPECT_EQ(error(image), error(host)) << command;
        return error(image) == error(host);
    }
    EXPECT_EQ(image, host) << command;
    return image == host;
}

// A small deterministic generator of expressions and statements.
struct Gen {
    uint32_t seed;
    int pick(int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    }
    template <size_t N> const char *one(const char *const (&list)[N]) { return list[pick(N)]; }

    std::string number() {
        static const char *const edges[] = {"0",     "1",      "2",       "3",    "255",    "256",
                                            "65535", "65536",  "32767",   "1E38", "1.7E38", "1E-38",
                                            "3E-39", "123456", "1234567", ".001", "2.5",    "0.5",
                                            "1E6",   "999999", ".1",      "7",    "10",     "100"};
        if (pick(3)) return one(edges);
        return std::to_string(pick(1000)) + (pick(2) ? "." + std::to_string(pick(100)) : "");
    }
    // A whole number near the edges of what string functions take.
    std::string small() {
        static const char *const args[] = {"0", "1", "2", "3", "4", "5", "255", "256", "-1", "10"};
        return pick(4) ? one(args) : num(1);
    }
    // A character's code: one the screen shows as it is, or out of range.
    std::string code() {
        static const char *const codes[] = {"32", "48", "65", "90", "-1", "256", "65.9", "1E5"};
        return pick(3) ? one(codes) : "65+" + small();
    }
    std::string num_var() {
        static const char *const names[] = {"A", "B", "X1", "AB", "Z9", "Q", "N", "I"};
        return one(names);
    }
    std::string str_var() {
        static const char *const names[] = {"A$", "B$", "S1$", "Z$"};
        return one(names);
    }
    std::string index() { return pick(3) ? std::to_string(pick(12) - 1) : num(1); }

    std::string num(int depth) {
        int k = depth <= 0 ? pick(3) : pick(26);
        switch (k) {
        case 0: return number();
        case 1: return num_var();
        case 2: return "C(" + index() + ")";
        case 3: return "-" + num(depth - 1);
        case 4: return "NOT " + num(depth - 1);
        case 5: return "(" + num(depth - 1) + ")";
        case 6:
        case 7:
        case 22:
        case 23:
        case 24: {
            static const char *const ops[] = {"+",     "-",    "*",   "/",  "^",
                                              " AND ", " OR ", " + ", "/ ", "AND"};
            return num(depth - 1) + one(ops) + num(depth - 1);
        }
        case 8: {
            static const char *const rel[] = {"=", "<", ">", "<=", ">=", "<>"};
            if (pick(2)) return "(" + num(depth - 1) + one(rel) + num(depth - 1) + ")";
            return "(" + str(depth - 1) + one(rel) + str(depth - 1) + ")";
        }
        case 9: {
            static const char *const f[] = {"ABS", "INT", "FIX", "SGN", "SQR", "LOG",
                                            "EXP", "SIN", "COS", "ATN", "TAN"};
            return std::string(one(f)) + "(" + num(depth - 1) + ")";
        }
        case 10: return "LEN(" + str(depth - 1) + ")";
        case 11: return "ASC(" + str(depth - 1) + ")";
        case 12: return "VAL(" + str(depth - 1) + ")";
        case 13:
            if (pick(2)) return "INSTR(" + str(depth - 1) + "," + str(depth - 1) + ")";
            return "INSTR(" + small() + "," + str(depth - 1) + "," + str(depth - 1) + ")";
        case 14: return "RND(" + small() + ")";
        case 15: return "D(" + index() + "," + index() + ")";
        case 16: return "FNF(" + num(depth - 1) + ")";
        case 17: return pick(4) ? num(depth - 1) : str(depth - 1); // now and then ?TM
        case 18: return pick(2) ? "FRE(\"\")-FRE(0)" : "POS(0)";
        case 19: return "E(" + index() + "," + index() + "," + index() + ")";
        default: return num(depth - 1);
        }
    }
    std::string str(int depth) {
        static const char *const lits[] = {"\"\"",    "\"A\"",      "\"ABC\"",  "\"HELLO\"",
                                           "\" 12\"", "\"-3.5E2\"", "\"1E3X\"", "\"B\""};
        int k = depth <= 0 ? pick(3) : pick(12);
        switch (k) {
        case 0: return one(lits);
        case 1: return str_var();
        case 2: return "S$(" + index() + ")";
        case 3: return str(depth - 1) + "+" + str(depth - 1);
        case 4: return "LEFT$(" + str(depth - 1) + "," + small() + ")";
        case 5: return "RIGHT$(" + str(depth - 1) + "," + small() + ")";
        case 6:
            if (pick(2)) return "MID$(" + str(depth - 1) + "," + small() + ")";
            return "MID$(" + str(depth - 1) + "," + small() + "," + small() + ")";
        case 7: return "CHR$(" + code() + ")";
        case 8: return "STR$(" + num(depth - 1) + ")";
        case 9: return "STRING$(" + small() + "," + (pick(2) ? str(depth - 1) : code()) + ")";
        case 10: return "FNG$(" + str(depth - 1) + ")";
        default: return pick(6) ? str(depth - 1) : num(depth - 1); // now and then ?TM
        }
    }

    // One typed command: a PRINT, an assignment, a DIM, or a program line.
    std::string command() {
        switch (pick(16)) {
        case 0:
        case 1:
        case 2: return "PRINT " + num(3);
        case 3: return "PRINT " + num(2) + ";" + num(2);
        case 4:
        case 5: return "Z$=" + str(3);
        case 6: return num_var() + "=" + num(2) + ":PRINT " + num(2);
        case 7: return str_var() + "=" + str(2);
        case 8: return "C(" + index() + ")=" + num(2);
        case 9: return "S$(" + index() + ")=" + str(2);
        case 10: return "D(" + index() + "," + index() + ")=" + num(1);
        case 11: {
            // a new variable moves the arrays under the values
            std::string v(1, static_cast<char>('E' + pick(8)));
            v += static_cast<char>('A' + pick(26));
            if (pick(3) == 0) v += "$";
            return v + (v.back() == '$' ? "=" + str(1) : "=" + num(1)) + ":PRINT C(3);S$(2)";
        }
        case 12: {
            static const char *const dims[] = {"DIM C(", "DIM S$(", "DIM D(", "DIM H(", "DIM K$("};
            std::string d = one(dims) + index();
            if (pick(3) == 0) d += "," + index();
            return d + ")";
        }
        case 13: return "PRINT VARPTR(" + num_var() + ")-VARPTR(C(" + index() + "))";
        case 14:
            return std::to_string(10 * (1 + pick(6))) + (pick(4) ? " " + program_statement() : "");
        default: {
            static const char *const others[] = {"RUN",       "RUN",      "LIST",     "CLEAR",
                                                 "X=RND(-3)", "CLEAR 60", "CLEAR 300"};
            return one(others);
        }
        }
    }
    std::string program_statement() {
        switch (pick(6)) {
        case 0: return "DEF FNF(X)=" + num(1);
        case 1: return "DEF FNG$(X$)=" + str(1);
        case 2: return "PRINT " + num(1);
        case 3: return "C(" + index() + ")=" + num(1);
        case 4: return "Z$=" + str(1) + ":PRINT Z$";
        default: return num_var() + "=" + num(1);
        }
    }
};

class RomTwinRandom : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
        ASSERT_TRUE(rig.wait_for("READY", 100));
        basic_host_reset(rig.memory_top);
    }
};

// Typed commands from the generator; the number that differed.
int random_commands(RomRig &rig, uint32_t seed, int count) {
    Gen g{seed};
    int failures = 0;
    for (const char *c : {"X=RND(-3)", "1 DEF FNF(X)=X*2-1:DEF FNG$(X$)=X$+X$",
                          "2 A$=\"HELLO\":B$=\"AB\":AB=3", "RUN"})
        if (!same_on_both(rig, c)) failures++;
    for (int n = 0; n < count && failures < 10; n++) {
        std::string c;
        do c = g.command();
        while (c.size() > 63);
        if (!same_on_both(rig, c)) failures++;
        if (c.compare(0, 3, "Z$=") == 0) {
            // the string itself where the screen shows each character as
            // it is, else its length and its ends' codes
            std::string shown = basic_host_run("PRINT LEFT$(Z$,40)");
            bool plain = true;
            for (char ch : shown) plain &= ch == '\n' || (ch >= 32 && ch < 96);
            if (!same_on_both(rig, plain ? "PRINT LEN(Z$);LEFT$(Z$,40)"
                                         : "PRINT LEN(Z$);ASC(Z$);ASC(RIGHT$(Z$,1))"))
                failures++;
        }
    }
    return failures;
}

TEST_F(RomTwinRandom, RandomCommandsPrintAsTheNativeTwin) {
    EXPECT_EQ(random_commands(rig, 20261218, 500), 0);
}

// The same with 64 KB and arrays across 0x8000, where an address taken
// for a signed number would show.
TEST(RomTwinRandomLarge, RandomCommandsWithArraysPastThe32KMarkAsTheNativeTwin) {
    RomRig rig;
    ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
    rig.memory_top = 0xFFFF;
    ASSERT_TRUE(rig.wait_for("READY", 100));
    basic_host_reset(rig.memory_top);
    // the image keeps 1 KB of strings above 36 KB
    vz_mem[V_STR_START] = rig.mem[V_STR_START];
    vz_mem[V_STR_START + 1] = rig.mem[V_STR_START + 1];
    for (const char *c : {"CLEAR", "PRINT FRE(0);MEM", "DIM Y(7000)", "PRINT VARPTR(Y(7000))"})
        ASSERT_TRUE(same_on_both(rig, c));
    EXPECT_EQ(random_commands(rig, 1, 200), 0);
}

// Cases the random commands found, kept whatever the seed gives: RND of
// a number beyond 65535 stops with ?FC before the generator moves (the
// native twin's order of the two calls was the compiler's).
TEST_F(RomTwinRandom, CasesThatOnceDiffered) {
    for (const char *c : {"X=RND(-3)", "PRINT RND(70000)", "PRINT RND(3);RND(3);RND(3);RND(1000)",
                          "C(RND(90+65536))=1", "PRINT RND(3);RND(0)>0"})
        EXPECT_TRUE(same_on_both(rig, c)) << c;
}

// String expressions in the small string space of a machine below 36 KB
// (256 bytes), so that it is collected while functions hold their strings
// and + its left side.
TEST_F(RomTwinRandom, RandomStringsInASmallStringSpaceAsTheNativeTwin) {
    Gen g{99};
    // long strings, parts of them and numbers worked out of more of them
    std::function<std::string(int)> sx, nx;
    sx = [&](int d) -> std::string {
        static const char *const leaves[] = {"A$", "B$", "S1$", "Z$", "\"XY\""};
        switch (d <= 0 ? 0 : g.pick(6)) {
        case 0: return g.one(leaves);
        case 1:
        case 2: return sx(d - 1) + "+" + sx(d - 1);
        case 3: return "LEFT$(" + sx(d - 1) + "," + nx(d - 1) + ")";
        case 4: return "RIGHT$(" + sx(d - 1) + "," + nx(d - 1) + ")";
        default: return "MID$(" + sx(d - 1) + "," + nx(d - 1) + "," + nx(d - 1) + ")";
        }
    };
    nx = [&](int d) -> std::string {
        switch (d <= 0 ? 0 : g.pick(3)) {
        case 0: return std::to_string(1 + g.pick(40));
        case 1: return "LEN(" + sx(d - 1) + ")";
        default: return "INSTR(" + sx(d - 1) + ",\"C\")";
        }
    };
    for (const char *c :
         {"CLEAR", "A$=STRING$(20,65):B$=STRING$(15,66)+\"C\"", "S1$=A$+B$:Z$=\"XYZ\""})
        ASSERT_TRUE(same_on_both(rig, c));
    int failures = 0;
    for (int n = 0; n < 150 && failures < 10; n++) {
        std::string c;
        do {
            static const char *const vars[] = {"A$", "B$", "S1$", "Z$"};
            switch (g.pick(4)) {
            case 0: c = "PRINT LEN(" + sx(3) + ")"; break;
            case 1: c = std::string(g.one(vars)) + "=" + sx(3); break;
            case 2: c = "PRINT INSTR(" + sx(2) + "," + sx(2) + ");FRE(\"\")"; break;
            default: c = "PRINT LEFT$(" + sx(3) + ",30)"; break;
            }
        } while (c.size() > 63);
        if (!same_on_both(rig, c)) failures++;
    }
}

// Program lines typed in any order, replaced by longer and shorter ones
// and deleted, with the numbers at the ends of the range: the program's
// bytes the same after each, and what LIST and RUN print.
TEST_F(RomTwinRandom, RandomProgramEditsAsTheNativeTwin) {
    Gen g{4711};
    static const char *const numbers[] = {"0", "1", "9", "10", "11", "1000", "65000", "65529"};
    static const char *const parts[] = {"PRINT 1",
                                        "REM A LONGER COMMENT: \"X",
                                        "X=X+1",
                                        "A$=\"ABC\"+A$",
                                        "IF X>2 THEN X=0",
                                        "DATA 1,\"Q\",3",
                                        "READ Q",
                                        "C(X)=X*2",
                                        "A$=LEFT$(A$,2)",
                                        "DIM C(20)",
                                        "PRINT \"LINE\";X;",
                                        "'"};
    int failures = 0;
    for (int n = 0; n < 250 && failures < 10; n++) {
        std::string c = g.one(numbers);
        switch (g.pick(8)) {
        case 0:
            c.clear();
            c = g.pick(2) ? "RUN" : "CLEAR";
            break;
        case 1: {
            int at = g.pick(7); // a line or two: the screen holds them
            c = "LIST " + std::string(numbers[at]) +
                (g.pick(2) ? "" : "-" + std::string(numbers[at + 1]));
            break;
        }
        case 2: break; // the line deleted, or a number not there
        default: {
            int k = 1 + g.pick(4);
            for (int i = 0; i < k; i++) c += (i ? ":" : " ") + std::string(g.one(parts));
        }
        }
        if (c.size() > 63) continue;
        if (!same_on_both(rig, c)) failures++;
    }
}

} // namespace

namespace {

// PRINT USING's number fields as the Microsoft BASICs of the time print
// them, worked on the decimal digits of the value: a small reference for
// the image, which has no native twin of USING.
struct Field {
    bool plus = false;   // + in front
    int fill = 0;        // 0 none, 1 **, 2 $$, 3 **$
    int before = 0;      // # before the point
    bool comma = false;  // a comma among them
    int after = -1;      // # after the point, -1 no point
    bool power = false;  // ^^^^
    char sign_after = 0; // '+', '-' or 0
    std::string text() const {
        std::string f = plus ? "+" : "";
        static const char *const fills[] = {"", "**", "$$", "**$"};
        f += fills[fill];
        for (int i = 0; i < before; i++) f += i == 1 && comma ? ",#" : "#";
        if (after >= 0) f += "." + std::string(static_cast<size_t>(after), '#');
        if (power) f += "^^^^";
        if (sign_after) f += sign_after;
        return f;
    }
};

// digits x 10^exp10, the digits without leading zeros ("" for 0), rounded
// half up to 'places' after the point; the whole number of that many
// units.
std::string round_units(const std::string &digits, int exp10, int places) {
    int t = exp10 + places;
    if (t >= 0) return digits.empty() ? "" : digits + std::string(static_cast<size_t>(t), '0');
    int keep = static_cast<int>(digits.size()) + t;
    if (keep < 0) return "";
    std::string r = digits.substr(0, static_cast<size_t>(keep));
    if (digits[static_cast<size_t>(keep)] >= '5') {
        int i = static_cast<int>(r.size()) - 1;
        for (; i >= 0 && r[static_cast<size_t>(i)] == '9'; i--) r[static_cast<size_t>(i)] = '0';
        if (i < 0)
            r.insert(r.begin(), '1');
        else
            r[static_cast<size_t>(i)]++;
    }
    r.erase(0, r.find_first_not_of('0'));
    if (r.find_first_not_of('0') == std::string::npos) r.clear();
    return r;
}

std::string using_reference(const Field &f, bool neg, const std::string &digits, int exp10) {
    int positions = f.before + (f.comma ? 1 : 0) +
                    (f.fill == 3 ? 3
                     : f.fill    ? 2
                                 : 0) +
                    (f.plus ? 1 : 0);
    const int places = f.after < 0 ? 0 : f.after;
    std::string sign_before, sign_after;
    if (f.plus) sign_before = neg ? "-" : "+";
    if (f.sign_after == '+') sign_after = neg ? "-" : "+";
    if (f.sign_after == '-') sign_after = neg ? "-" : " ";
    if (!f.plus && !f.sign_after && neg) sign_before = "-";
    std::string out;
    if (f.power) {
        // one position kept for the sign unless the sign comes after
        int lead = positions - (f.sign_after || positions == 0 ? 0 : 1);
        int n = lead + places;
        std::string r;
        int e = 0;
        if (!digits.empty()) {
            int top = static_cast<int>(digits.size()) - 1 + exp10; // the first digit's power
            r = round_units(digits, exp10, n - 1 - top);
            if (static_cast<int>(r.size()) > n) {
                top++;
                r = round_units(digits, exp10, n - 1 - top);
            }
            e = top + 1 - lead;
        } else
            r = std::string(static_cast<size_t>(n), '0');
        // zero shows one 0 before the point, blanks before it
        std::string body =
            digits.empty() ? lead ? "0" : "" : r.substr(0, static_cast<size_t>(lead));
        std::string pad(static_cast<size_t>(lead) - body.size(), ' ');
        if (!f.sign_after && positions) body = (sign_before.empty() ? " " : sign_before) + body;
        if (!f.sign_after && !positions && neg) body = "%-" + body; // no room for the sign
        body = pad + body;
        if (!f.sign_after && !f.plus && !neg && lead == 0 && positions) body = "0";
        if (f.after >= 0) body += "." + r.substr(static_cast<size_t>(lead));
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
        return body + ex + sign_after;
    }
    std::string r = round_units(digits, exp10, places);
    if (r.size() < static_cast<size_t>(places) + 1)
        r.insert(0, static_cast<size_t>(places) + 1 - r.size(), '0');
    std::string whole = r.substr(0, r.size() - static_cast<size_t>(places));
    std::string frac = r.substr(r.size() - static_cast<size_t>(places));
    if (whole == "0") whole.clear();
    if (f.comma)
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), ",");
    std::string left = sign_before + (f.fill >= 2 ? "$" : "") + whole;
    if (whole.empty() && (f.after < 0 || static_cast<int>(left.size()) < positions)) left += "0";
    std::string tail = f.after >= 0 ? "." + frac : "";
    if (static_cast<int>(left.size()) > positions) return "%" + left + tail + sign_after;
    out = std::string(static_cast<size_t>(positions) - left.size(),
                      f.fill == 1 || f.fill == 3 ? '*' : ' ');
    return out + left + tail + sign_after;
}

Field random_field(Gen &g) {
    Field f;
    f.plus = g.pick(5) == 0;
    f.power = g.pick(5) == 0;
    f.fill = f.power ? 0 : g.pick(2) ? 0 : 1 + g.pick(3);
    f.before = g.pick(6);
    f.comma = !f.power && f.before >= 2 && g.pick(3) == 0;
    f.after = g.pick(2) ? -1 : g.pick(4);
    if (!f.plus && g.pick(4) == 0) f.sign_after = g.pick(2) ? '+' : '-';
    if (f.fill == 0 && f.before == 0 && f.after < 1) f.after = 1 + g.pick(3); // a field starts
    if (f.power && f.before + f.after < 2) f.before = 2;
    return f;
}

// A value of up to six digits, as typed, and what the field prints of it:
// its digits exactly, as PRINT keeps them.
std::string random_value(Gen &g, const Field &f, std::string &shown) {
    bool neg = g.pick(2);
    std::string digits;
    if (g.pick(12)) {
        int len = 1 + g.pick(6);
        digits = std::to_string(1 + g.pick(9));
        for (int i = 1; i < len; i++) digits += static_cast<char>('0' + g.pick(10));
        digits.erase(digits.find_last_not_of('0') + 1);
    }
    const int exp10 = digits.empty() ? 0 : g.pick(16) - 10;
    neg &= !digits.empty();
    shown = using_reference(f, neg, digits, exp10);
    return (neg ? "-" : "") + (digits.empty() ? "0" : digits + "E" + std::to_string(exp10));
}

TEST_F(RomTwinRandom, PrintUsingNumberFieldsAsTheReference) {
    Gen g{1984};
    int failures = 0;
    for (int n = 0; n < 300 && failures < 10; n++) {
        const Field f = random_field(g);
        std::string want;
        const std::string c = "PRINT USING \"" + f.text() + "\";" + random_value(g, f, want);
        want.erase(want.find_last_not_of(' ') + 1);
        const std::string got = rig.printed_by(c);
        EXPECT_EQ(got, want) << c;
        if (got != want) failures++;
    }
}

// Formats of text and one to three fields, string fields among them, and
// more items than fields: the text before each field with it, the text
// after the last one used at the end, the format again from its start.
TEST_F(RomTwinRandom, PrintUsingFormatsAsTheReference) {
    Gen g{2718};
    static const char *const texts[] = {"", "", "A", "=", "(", ")", " ", "X: ", "/", "AB="};
    static const char *const strings[] = {"\"\"", "\"Q\"", "\"HELLO\"", "\"AB\""};
    int failures = 0;
    for (int n = 0; n < 150 && failures < 10; n++) {
        const int fields = 1 + g.pick(3);
        std::vector<std::string> text;
        std::vector<Field> f(static_cast<size_t>(fields));
        std::vector<int> kind(
            static_cast<size_t>(fields)); // 0 number, 1 !, 2 &, else %  % of kind - 3 blanks
        std::string format;
        for (int i = 0; i <= fields; i++) {
            text.push_back(g.one(texts));
            if (i && i < fields && text.back().empty()) text.back() = "/"; // fields apart
            format += text.back();
            if (i == fields) break;
            kind[static_cast<size_t>(i)] = g.pick(2) ? 0 : 1 + g.pick(4);
            if (kind[static_cast<size_t>(i)] == 0) {
                f[static_cast<size_t>(i)] = random_field(g);
                format += f[static_cast<size_t>(i)].text();
            } else if (kind[static_cast<size_t>(i)] < 3) {
                format += kind[static_cast<size_t>(i)] == 1 ? "!" : "&";
            } else {
                kind[static_cast<size_t>(i)] += g.pick(3);
                format += "%" +
                          std::string(static_cast<size_t>(kind[static_cast<size_t>(i)] - 3), ' ') +
                          "%";
            }
        }
        std::string c = "PRINT USING \"" + format + "\"", want;
        const int items = 1 + g.pick(4);
        int j = 0;
        for (int i = 0; i < items; i++) {
            j = i % fields;
            if (i && j == 0) want += text[static_cast<size_t>(fields)];
            want += text[static_cast<size_t>(j)];
            const int k = kind[static_cast<size_t>(j)];
            std::string shown;
            if (k == 0) {
                c += ";" + random_value(g, f[static_cast<size_t>(j)], shown);
            } else {
                std::string item = g.one(strings);
                c += ";" + item;
                std::string v = item.substr(1, item.size() - 2);
                size_t width = k == 1 ? 1 : k == 2 ? v.size() : static_cast<size_t>(k - 3 + 2);
                v.resize(width, ' ');
                shown = v;
            }
            want += shown;
        }
        want += text[static_cast<size_t>(j + 1)];
        if (c.size() > 63) continue;
        int rows = 0;
        want = host_rows(want + "\n", rows);
        const std::string got = rig.printed_by(c);
        EXPECT_EQ(got, want) << c;
        if (got != want) failures++;
    }
}

// Line numbers at and past the ends of their range, with leading zeros
// and blanks, and the whole numbers of NOT, AND and OR at theirs.
TEST_F(RomTwinRandom, EdgesOfLinesAndWholeNumbersAsTheNativeTwin) {
    for (const char *c : {"65530 PRINT 1",
                          "65535 PRINT 1",
                          "65536 PRINT 1",
                          "99999 X=1",
                          "0 PRINT 0",
                          "00010 PRINT 10",
                          "10",
                          "10 PRINT 10",
                          " 20 PRINT 20",
                          "20",
                          "LIST",
                          "5 A=1:REM",
                          "5A=2",
                          "LIST",
                          "RUN",
                          "123456789 X=1",
                          "40 PRINT \"UNCLOSED",
                          "LIST 40",
                          "RUN",
                          "PRINT -0;0*-1;-0=0;NOT -0.5;NOT -65535",
                          "PRINT -65535 OR 65535;-1.9 AND -0.9",
                          "PRINT 65535.9 AND 1;-65535.9 OR 0;NOT 65535.9",
                          "PRINT -65536 AND 1",
                          "PRINT 1E-39=0;1E-39;-1E-39;3E-39/2"})
        EXPECT_TRUE(same_on_both(rig, c));
}

// Program lines stored, replaced and deleted until memory is full and
// beyond (?OM), with arrays that then no longer fit.
TEST_F(RomTwinRandom, ProgramLinesUntilMemoryIsFullAsTheNativeTwin) {
    std::vector<std::string> cs = {"CLEAR 10", "DIM C(1400)", "PRINT FRE(0)"};
    for (int i = 1; i <= 40; i++)
        cs.push_back(std::to_string(i * 10) + " REM " + std::string(40, 'X'));
    cs.push_back("PRINT FRE(0)");
    cs.push_back("DIM C(1400)");
    cs.push_back("PRINT FRE(0)");
    for (int i = 1; i <= 40; i++)
        cs.push_back(std::to_string(i * 10 + 5) + " REM " + std::string(50, 'Y'));
    cs.push_back("PRINT FRE(0)");
    for (int i = 1; i <= 12; i++)
        cs.push_back(std::to_string(i * 10 + 7) + " REM " + std::string(50, 'Z'));
    cs.push_back("15");
    cs.push_back("15 REM " + std::string(50, 'Q'));
    cs.push_back("17 REM " + std::string(50, 'Q'));
    cs.push_back("X=1:DIM C(1700)");
    cs.push_back("PRINT FRE(0)");
    for (auto &c : cs) EXPECT_TRUE(same_on_both(rig, c)) << c;
}
} // namespace
