// Getting programs into the real binary under Xvfb with the free ROM: typed
// from a file, pasted from the clipboard with F4, and files dropped on the
// window through the XDND protocol.
#include "tests/e2e/e2e_drop.h"
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The ROM goes in under the name vzrom.v20, and start() writes it to the scratch directory before
// tarn runs. Tests add their own files with push_back, since assigning options.files anew would
// drop the ROM.
E2eOptions free_rom_options() {
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_ROM_IMAGE)}};
    return options;
}

// The text screen as rows joined by '\n', trailing spaces dropped.
std::string screen_text(const E2eText &t) {
    std::string s;
    for (int r = 0; r < 16; r++) {
        std::string row = t.row(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        // The last row and blank rows end in '\n' too, so a search text can span adjacent rows and
        // pin where a row ends: "RUN\nDROPPED\n" matches only if nothing but spaces follows RUN on
        // its row.
        s += row + "\n";
    }
    return s;
}

// Matches anywhere on the screen, across rows as well. The last capture stays in s.last_text(),
// which the callers print when the text never came.
bool screen_has(E2eSession &s, const std::string &text, int timeout_ms = 60000) {
    return s.wait_for(
        [&](const E2eScreen &, const E2eText &t) {
            return screen_text(t).find(text) != std::string::npos;
        },
        timeout_ms);
}

// LD A,21h; LD (71FFh),A; JR $ as a machine-code snapshot at 0x8000.
std::vector<uint8_t> marker_snapshot() {
    static const uint8_t code[] = {0x3E, 0x21, 0x32, 0xFF, 0x71, 0x18, 0xFE};
    // 24 header bytes and 7 of code make 31. The zeros end the name and also supply byte 22, the
    // low half of the start address, so bytes 22 and 23 read 0x00, 0x80: 0x8000.
    std::vector<uint8_t> bytes(24 + sizeof code, 0);
    std::memcpy(bytes.data(), "VZF0MARK", 8); // the magic, then the name
    bytes[21] = 0xF1;                         // machine code at 0x8000
    bytes[23] = 0x80;
    std::memcpy(bytes.data() + 24, code, sizeof code);
    return bytes;
}

// Puts text on the display's clipboard (xclip serves it from the background).
bool set_clipboard(E2eSession &s, const std::string &name, const std::string &text) {
    {
        // The inner block closes the stream, and so flushes the text to disk, before xclip opens
        // the file.
        std::ofstream out(s.directory() + "/" + name, std::ios::binary);
        out << text;
    }
    return s.run({"xclip", "-selection", "clipboard", "-i", s.directory() + "/" + name}) == 0;
}

TEST(GettingInEndToEnd, TypeFileIsListedAndRun) {
    E2eOptions o = free_rom_options();
    o.files.push_back({"prog.bas", bytes_of("10 PRINT \"FROM FILE\"\r\n20 PRINT 6*7\r\nLIST\r\n")});
    o.args = {"--type-file", "prog.bas", "--run"};
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    // One search text covers the listing, the RUN that --run adds and the output, so their order
    // is checked too. BASIC prints a number with a leading space, hence " 42".
    EXPECT_TRUE(
        screen_has(s, "LIST\n10 PRINT \"FROM FILE\"\n20 PRINT 6*7\nREADY\nRUN\nFROM FILE\n 42\n"))
        << screen_text(s.last_text()) << s.log();
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(GettingInEndToEnd, F4PastesTheClipboardAndF4AgainStops) {
    E2eSession s;
    ASSERT_TRUE(s.start(free_rom_options())) << s.log();
    ASSERT_TRUE(screen_has(s, "READY")) << s.log();
    // The clipboard text is in lower case and the expected screen in upper case, so the paste must
    // also convert letters.
    ASSERT_TRUE(set_clipboard(s, "clip.txt", "10 print \"pasted\"\n20 print 6*7\nlist\nrun\n"));
    ASSERT_TRUE(s.key_press("F4"));
    EXPECT_TRUE(screen_has(s, "LIST\n10 PRINT \"PASTED\"\n20 PRINT 6*7\nREADY\nRUN\nPASTED\n 42\n"))
        << screen_text(s.last_text()) << s.log();

    // A long paste (a line every second or so), stopped by F4 soon after it
    // begins: then the screen stays as it is.
    std::string many;
    for (int i = 0; i < 40; i++) many += "PRINT " + std::to_string(1000 + i) + "\n";
    ASSERT_TRUE(set_clipboard(s, "many.txt", many));
    ASSERT_TRUE(s.key_press("F4"));
    // The echoed line "PRINT 1000" matches as well as its answer. Either shows that the paste has
    // begun, with nearly all of its 40 lines still to come.
    ASSERT_TRUE(screen_has(s, " 1000\n")) << screen_text(s.last_text());
    ASSERT_TRUE(s.key_press("F4"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The condition is true for any capture, so this only refreshes last_text(). The second's
    // pause before it lets a line already under way finish.
    ASSERT_TRUE(s.wait_for([](const E2eScreen &, const E2eText &) { return true; }));
    const std::string stopped = screen_text(s.last_text());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_TRUE(s.wait_for([](const E2eScreen &, const E2eText &) { return true; }));
    EXPECT_EQ(screen_text(s.last_text()), stopped);
    // 1039 is the last number pasted. Without this check, a paste that had simply run to its end
    // would also leave the screen unchanged.
    EXPECT_EQ(stopped.find(" 1039"), std::string::npos) << stopped;
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(GettingInEndToEnd, DroppedBasicRunsAndDroppedSnapshotStarts) {
    E2eOptions o = free_rom_options();
    o.files.push_back({"dropped.bas", bytes_of("10 PRINT \"DROPPED\"\n")});
    o.files.push_back({"mark.vz", marker_snapshot()});
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(screen_has(s, "READY")) << s.log();
    ASSERT_TRUE(e2e_drop_files(s.display(), s.window(), {s.directory() + "/dropped.bas"}))
        << s.log();
    EXPECT_TRUE(screen_has(s, "RUN\nDROPPED\nREADY")) << screen_text(s.last_text()) << s.log();
    ASSERT_TRUE(e2e_drop_files(s.display(), s.window(), {s.directory() + "/mark.vz"}));
    EXPECT_TRUE(s.wait_for([](const E2eScreen &, const E2eText &t) {
        // The snapshot stores 0x21 at 0x71FF. Screen memory starts at 0x7000 with 32 cells a row,
        // and 0x1FF = 511 = 15 * 32 + 31: the last cell of the last row.
        return t.cells[15][31].known && t.cells[15][31].code == 0x21;
    })) << screen_text(s.last_text())
        << s.log();
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(GettingInEndToEnd, DroppedRecordingPlaysIntoCload) {
    E2eOptions o = free_rom_options();
    o.args = {"-c", "tape.wav", "--type", "10 PRINT \"ON TAPE\"\\n"};
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(screen_has(s, "10 PRINT \"ON TAPE\"\n")) << s.log();
    // Record the program with F2 and CSAVE, then stop with F3.
    ASSERT_TRUE(s.key_press("F2"));
    ASSERT_TRUE(set_clipboard(s, "save.txt", "CSAVE \"T\"\n"));
    ASSERT_TRUE(s.key_press("F4"));
    // READY after CSAVE means that the save is over; pressing F3 earlier would cut the recording
    // short.
    ASSERT_TRUE(screen_has(s, "CSAVE \"T\"\nREADY")) << screen_text(s.last_text()) << s.log();
    ASSERT_TRUE(s.key_press("F3"));
    // A new start, waiting for the tape; the dropped recording plays into it.
    ASSERT_TRUE(set_clipboard(s, "load.txt", "NEW\nCLOAD\n"));
    ASSERT_TRUE(s.key_press("F4"));
    ASSERT_TRUE(screen_has(s, "CLOAD\n")) << screen_text(s.last_text());
    ASSERT_TRUE(e2e_drop_files(s.display(), s.window(), {s.directory() + "/tape.wav"}));
    ASSERT_TRUE(set_clipboard(s, "list.txt", "LIST\n"));
    ASSERT_TRUE(s.wait_for(
        [](const E2eScreen &, const E2eText &t) {
            const std::string text = screen_text(t);
            // READY is looked for only after "FOUND T", because the READY left by CSAVE may still
            // be on the screen.
            const size_t found = text.find("FOUND T");
            return found != std::string::npos && text.find("READY", found) != std::string::npos;
        },
        60000))
        << screen_text(s.last_text()) << s.log();
    ASSERT_TRUE(s.key_press("F4"));
    EXPECT_TRUE(screen_has(s, "LIST\n10 PRINT \"ON TAPE\"\nREADY"))
        << screen_text(s.last_text()) << s.log();
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(GettingInEndToEnd, CloseRightBehindADropStillCloses) {
    E2eOptions o = free_rom_options();
    o.files.push_back({"dropped.bas", bytes_of("10 PRINT \"DROPPED\"\n")});
    E2eSession s;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(screen_has(s, "READY")) << s.log();
    // The third file is never written, so handling the drop must give an error message.
    ASSERT_TRUE(e2e_drop_files(s.display(), s.window(),
                               {s.directory() + "/dropped.bas", s.directory() + "/dropped.bas",
                                s.directory() + "/missing.bas"}));
    ASSERT_TRUE(s.close_window());
    // No wait comes between drop and close, and the limit is 5 s instead of the default 20 s. A
    // tarn still running then gives -1 and fails the test.
    EXPECT_EQ(s.wait_exit(5000), 0) << s.log();
    const std::vector<uint8_t> err = s.read("stderr.txt");
    // The message shows that tarn got as far as the missing file, so the exit did not come from
    // skipping the drop.
    EXPECT_NE(std::string(err.begin(), err.end()).find("cannot open"), std::string::npos)
        << s.log();
}

} // namespace
