// The free ROM in the real tarn binary, driven with real key events.
#include "tests/e2e/e2e_session.h"
#include "tests/rom/tape_wave.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace {

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The host key (X keysym) and SHIFT that make a character on the
// machine's keyboard as the free ROM reads it.
struct HostKey {
    std::string keysym;
    bool shift;
};

// Letters and digits are their own keysym and go without SHIFT; other characters come from the
// table. A character with no key returns false and leaves *k as it was.
bool host_key(char c, HostKey *k) {
    // The pairs follow the machine's key legends, not a PC layout: ':' sits on the key the host
    // calls apostrophe, and '?' is SHIFT with L.
    static const std::map<char, HostKey> symbols = {
        {' ', {"space", false}},      {'\n', {"Return", false}},   {',', {"comma", false}},
        {'.', {"period", false}},     {'-', {"minus", false}},     {';', {"semicolon", false}},
        {':', {"apostrophe", false}}, {'!', {"1", true}},          {'"', {"2", true}},
        {'#', {"3", true}},           {'$', {"4", true}},          {'%', {"5", true}},
        {'&', {"6", true}},           {'\'', {"7", true}},         {'(', {"8", true}},
        {')', {"9", true}},           {'@', {"0", true}},          {'=', {"minus", true}},
        {'+', {"semicolon", true}},   {'*', {"apostrophe", true}}, {'<', {"comma", true}},
        {'>', {"period", true}},      {'?', {"l", true}},          {'/', {"k", true}},
    };
    // Capitals are typed with the bare letter key, because SHIFT picks the key's symbol: 'L' must
    // go out as plain "l", since "l" with SHIFT is '?'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        *k = {std::string(1, c), false};
        return true;
    }
    auto it = symbols.find(c);
    if (it == symbols.end()) return false;
    *k = it->second;
    return true;
}

// ASSERT_TRUE leaves only this function, so a character without a key drops the rest of the text
// while the calling test runs on with the failure recorded.
void type(E2eSession &s, const std::string &text) {
    for (char c : text) {
        HostKey k;
        ASSERT_TRUE(host_key(c, &k)) << "no key for '" << c << "'";
        if (k.shift) s.key_down("Shift_L");
        s.key_press(k.keysym, 80);
        if (k.shift) s.key_up("Shift_L");
        // Return makes the machine store or run a line, so it gets 400 ms before the next key,
        // against 60 ms for other characters.
        sleep_ms(c == '\n' ? 400 : 60);
    }
}

// The text must lie within one row. Typed lines are on the screen too and can match, which is why
// an answer is best sought with its leading blank: " 14" does not occur in "PRINT 2+3*4".
bool any_row(E2eSession &s, const std::string &text, int timeout_ms = 20000) {
    return s.wait_for(
        [&](const E2eScreen &, const E2eText &t) {
            for (int r = 0; r < 16; r++)
                if (t.row(r).find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

// Every test starts from these options and adds its own files and arguments to the copy it gets.
E2eOptions rom_options() {
    E2eOptions o;
    o.files = {{"vzrom.v20", e2e_read_file(TARN_ROM_IMAGE)}};
    return o;
}

// A ".VZ" file: 24-byte header, then the bytes for start on.
std::vector<uint8_t> vz_file(uint8_t type, uint16_t start, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> f = {'V', 'Z', 'F', '0'};
    // The rest of the array after "TEST" is filled with zeros and the loop pushes all 17 bytes, so
    // the header comes to 4 + 17 + 1 + 2 = 24 bytes.
    const char name[17] = "TEST";
    for (char c : name) f.push_back(static_cast<uint8_t>(c));
    f.push_back(type);
    f.push_back(static_cast<uint8_t>(start));
    f.push_back(static_cast<uint8_t>(start >> 8));
    f.insert(f.end(), bytes.begin(), bytes.end());
    return f;
}

// A small tokenizer for test programs: the keywords they use, by value.
std::vector<uint8_t> tokenize_program(const std::vector<std::pair<uint16_t, std::string>> &lines,
                                      uint16_t start) {
    // Text that matches no entry is copied as plain characters, so a test program that uses
    // another keyword needs it added here first.
    static const std::vector<std::pair<std::string, uint8_t>> keywords = {
        {"PRINT", 0xB2}, {"FOR", 0x81}, {"NEXT", 0x87}, {"TO", 0xBD},
        {"+", 0xCD},     {"*", 0xCF},   {"=", 0xD5}};
    std::vector<uint8_t> out;
    for (const auto &[number, text] : lines) {
        std::vector<uint8_t> body;
        bool quoted = false;
        // The loop has no step of its own: each pass moves i on by the length of the keyword
        // found, or by one character.
        for (size_t i = 0; i < text.size();) {
            // The flag flips before the keywords are tried, so nothing between two quotes is
            // tokenized; the quotes themselves match no keyword and are copied.
            if (text[i] == '"') quoted = !quoted;
            bool matched = false;
            if (!quoted)
                for (const auto &[k, t] : keywords)
                    if (text.compare(i, k.size(), k) == 0) {
                        body.push_back(t);
                        i += k.size();
                        matched = true;
                        break;
                    }
            if (!matched) body.push_back(static_cast<uint8_t>(text[i++]));
        }
        // The link is the absolute address of the following line: two link bytes, two number
        // bytes, the body and its closing zero. "FOR N=1 TO 2" shrinks to 9 bytes, so at 0x7AE9
        // its link is 0x7AE9 + 14 = 0x7AF7.
        uint16_t next = static_cast<uint16_t>(start + out.size() + 4 + body.size() + 1);
        out.push_back(static_cast<uint8_t>(next));
        out.push_back(static_cast<uint8_t>(next >> 8));
        out.push_back(static_cast<uint8_t>(number));
        out.push_back(static_cast<uint8_t>(number >> 8));
        out.insert(out.end(), body.begin(), body.end());
        out.push_back(0);
    }
    // A zero link where the next line would begin ends the program.
    out.push_back(0);
    out.push_back(0);
    return out;
}

TEST(RomEndToEnd, BootsToTheBannerAndComputes) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN FREE ROM")) << s.last_text().dump() << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump();
    type(s, "PRINT 2+3*4\n");
    ASSERT_TRUE(any_row(s, " 14")) << s.last_text().dump();
    // A positive number prints with a blank for its sign and another behind it, hence the two
    // blanks between the answers.
    type(s, "PRINT 1/8;SQR(2)\n");
    ASSERT_TRUE(any_row(s, " .125  1.41421")) << s.last_text().dump();
}

TEST(RomEndToEnd, EditingKeysMoveAndRubOut) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump() << s.log();
    type(s, "PRINT 123");
    // Left is CTRL+M (cursor left), Delete is CTRL+; (rub out)
    ASSERT_TRUE(s.key_press("Left", 80));
    // From the column after the 3, two moves end on the 2; rubbing out takes the character under
    // the cursor, so 123 becomes 13.
    ASSERT_TRUE(s.key_press("Left", 80));
    ASSERT_TRUE(s.key_press("Delete", 80));
    type(s, "\n");
    ASSERT_TRUE(any_row(s, " 13")) << s.last_text().dump();
}

TEST(RomEndToEnd, TypedProgramRunsAndListsBack) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump() << s.log();
    const std::vector<std::string> lines = {"10 FOR I=1 TO 3", "20 PRINT I*7;", "30 NEXT"};
    for (const std::string &l : lines) type(s, l + "\n");
    type(s, "RUN\n");
    ASSERT_TRUE(any_row(s, " 7  14  21")) << s.last_text().dump();
    type(s, "LIST\n");
    ASSERT_TRUE(any_row(s, "30 NEXT")) << s.last_text().dump();
    const E2eText &t = s.last_text();
    int r = 0;
    while (r < 16 && t.row(r).rfind("10 FOR", 0) != 0) r++;
    // The three lines need rows r to r + 2 within the 16, so r may be 13 at most; 16 would mean
    // the first line was not found.
    ASSERT_LT(r, 14) << t.dump();
    for (size_t i = 0; i < lines.size(); i++) {
        std::string row = t.row(r + static_cast<int>(i));
        // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, lines[i]) << t.dump();
    }
}

TEST(RomEndToEnd, BasicSnapshotListsAndRuns) {
    E2eOptions o = rom_options();
    // The load address is given twice and must be the same: the header says where the bytes go,
    // and the links inside the program are absolute.
    o.files.push_back(
        {"prog.vz",
         vz_file(0xF0, 0x7AE9,
                 tokenize_program({{10, "FOR N=1 TO 2"}, {20, "PRINT \"VZ\";N*3"}, {30, "NEXT"}},
                                  0x7AE9))});
    o.args = {"-f", "prog.vz"};
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump() << s.log();
    type(s, "LIST\n");
    ASSERT_TRUE(any_row(s, "20 PRINT \"VZ\";N*3")) << s.last_text().dump();
    type(s, "RUN\n");
    ASSERT_TRUE(any_row(s, "VZ 6")) << s.last_text().dump();
    // The first pass printed before "VZ 6", so its row must already be there and 100 ms is enough.
    EXPECT_TRUE(any_row(s, "VZ 3", 100)) << s.last_text().dump();
}

// The 13 bytes of code and one filler zero put the text at 0x800E, the address loaded into HL. The
// closing jump to itself keeps the processor from running on into the text.
TEST(RomEndToEnd, MachineCodeSnapshotPrintsThroughTheRom) {
    // LD HL,msg: CALL 0x28A7 (string); LD A,'!': CALL 0x033A (character); JR $
    const std::vector<uint8_t> code = {0x21, 0x0E, 0x80, 0xCD, 0xA7, 0x28, 0x3E, 0x21,
                                       0xCD, 0x3A, 0x03, 0x18, 0xFE, 0x00, 'F',  'R',
                                       'O',  'M',  ' ',  'C',  'O',  'D',  'E',  0x00};
    E2eOptions o = rom_options();
    o.files.push_back({"code.vz", vz_file(0xF1, 0x8000, code)});
    o.args = {"-f", "code.vz"};
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(any_row(s, "FROM CODE!")) << s.last_text().dump() << s.log();
}

TEST(RomEndToEnd, CsaveNewCloadRunThroughAWavFile) {
    E2eOptions o = rom_options();
    o.args = {"-c", "tape.wav"};
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump() << s.log();
    type(s, "10 PRINT \"CASSETTE\";6*7\n");
    s.key_press("F2");
    type(s, "CSAVE \"T\"\n");
    sleep_ms(3000);
    s.key_press("F3");
    std::vector<uint8_t> wav = s.read("tape.wav");
    // The size check also protects the decoding below, which skips the 44 bytes of the WAV header.
    ASSERT_GT(wav.size(), 1000u);
    // the machine's own format, as an independent decoder reads it
    std::vector<TapeDecoded> found = tape_wave_decode({wav.begin() + 44, wav.end()});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].recording.type, 0xF0);
    EXPECT_EQ(found[0].recording.name, "T");
    EXPECT_TRUE(found[0].sum_ok);
    // With the program gone, the answer 42 after RUN can only come from what CLOAD brought back.
    type(s, "NEW\n");
    type(s, "CLOAD\n");
    // The tape starts only after CLOAD was typed, so the ROM is already listening when the
    // recording begins.
    s.key_press("F1");
    ASSERT_TRUE(any_row(s, "FOUND T")) << s.last_text().dump();
    sleep_ms(3000);
    type(s, "LIST\n");
    ASSERT_TRUE(any_row(s, "10 PRINT \"CASSETTE\";6*7")) << s.last_text().dump();
    type(s, "RUN\n");
    ASSERT_TRUE(any_row(s, "CASSETTE 42")) << s.last_text().dump();
}

// Menu text: the glyphs drawn in fg on bg from cell (col, row).
bool menu_shows(const E2eScreen &screen, int col, int row, const std::string &text, uint8_t fg,
                uint8_t bg) {
    // The menu is a 320 by 240 picture, 40 columns by 20 rows of 8 by 12 cells. Another size just
    // means it is not up yet, so a waiting caller goes on polling.
    if (screen.width != 320 || screen.height != 240) return false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // Glyphs of characters above '@' are stored from 1 on, so 'F' (0x46) is glyph 6; digits,
        // blank and '.' keep their codes. Labels must be in capitals, since 'a' would land on
        // glyph 0x21, the one for '!'.
        int glyph = c <= 0x40 ? c : c - 0x40;
        const uint8_t *bits = &glyph_table_builtin.bytes[glyph * GLYPH_ROWS];
        // Background pixels are compared as well as the glyph's own, so a highlighted label, with
        // the two colours swapped, never passes for a plain one.
        for (int r = 0; r < 12; r++)
            for (int p = 0; p < 8; p++)
                if (screen.at((col + static_cast<int>(i)) * 8 + p, row * 12 + r) !=
                    ((bits[r] & (0x80 >> p)) ? fg : bg))
                    return false;
    }
    return true;
}

constexpr uint8_t MENU_GREEN = 0, MENU_DARK = 9;

// Waiting for the highlight after each key keeps the next key from arriving before the menu has
// moved.
bool highlighted(E2eSession &s, const std::string &key, int row, const std::string &label,
                 int col = 13) {
    return s.key_press(key) && s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        return menu_shows(screen, col, row, label, MENU_DARK, MENU_GREEN);
    });
}

TEST(RomEndToEnd, LlistFillsThePrinterCaptureFile) {
    E2eOptions o = rom_options();
    // The empty file has to exist beforehand so that the browser has an entry to choose.
    o.files.push_back({"PRINT.TXT", {}});
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump() << s.log();
    type(s, "10 PRINT \"PAPER\"\n");
    // Tab, FILE, PRINTER, and the capture file in the browser.
    ASSERT_TRUE(highlighted(s, "Tab", 3, "FILE"));
    ASSERT_TRUE(highlighted(s, "Return", 3, "LOAD VZ"));
    ASSERT_TRUE(highlighted(s, "Down", 4, "DISK"));
    ASSERT_TRUE(highlighted(s, "Down", 5, "CASSETTE"));
    ASSERT_TRUE(highlighted(s, "Down", 6, "PRINTER"));
    ASSERT_TRUE(s.key_press("Return"));
    int file_row = -1;
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        for (int row = 3; row <= 18; row++)
            if (menu_shows(screen, 0, row, "PRINT.TXT", MENU_GREEN, MENU_DARK)) file_row = row;
        return file_row >= 3;
    }));
    // The browser starts on row 3, so a file on row 5 takes two presses.
    for (int i = 3; i < file_row; i++) ASSERT_TRUE(s.key_press("Down"));
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &screen, const E2eText &) {
        return menu_shows(screen, 0, file_row, "PRINT.TXT", MENU_DARK, MENU_GREEN);
    }));
    ASSERT_TRUE(s.key_press("Return"));
    ASSERT_TRUE(any_row(s, "READY")) << s.last_text().dump();
    type(s, "LLIST\n");
    type(s, "PRINT 5\n");
    ASSERT_TRUE(any_row(s, " 5")) << s.last_text().dump();
    // The program is closed and has exited before the capture file is read, so its contents are
    // final.
    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
    std::vector<uint8_t> printed = s.read("PRINT.TXT");
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "10 PRINT \"PAPER\"\r\n");
}

} // namespace
