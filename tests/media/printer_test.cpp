/*
 * Drives the printer through its I/O ports and compares the capture file with the bytes sent.
 * Opening by either function ends the previous capture; ports 0x00 and 0x0E then take data, and
 * reading a port gives 0xFE when ready and 0xFF when not. The open capture is state shared by the
 * whole process, so a test that needs a closed printer must first force one, and a failed open
 * serves for that.
 */
#include "media/printer.h"
#include "tests/media/scratch_dir.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

using Printer = ScratchDir;

TEST_F(Printer, CaptureLifecycle) {
    printer_open("/no/such/folder/x.txt"); // closes whatever an earlier test opened
    EXPECT_EQ(printer_port_in(0x00), 0xFF);
    printer_port_out(0x0E, 0x41);

    printer_open("listing");
    ASSERT_TRUE(file_exists("listing.txt"));
    EXPECT_TRUE(file_read("listing.txt").empty());
    for (int port = 0; port < 16; port++) EXPECT_EQ(printer_port_in(port), 0xFE) << port;

    printer_port_out(0x0E, 0x41);
    printer_port_out(0x0E, 0x0D);
    printer_port_out(0x00, 0x42);
    // The other fourteen ports ignore writes, so no 0x99 may turn up in the file.
    for (int port = 1; port < 16; port++)
        if (port != 0x0E) printer_port_out(port, 0x99);
    // Each byte reaches the file at once, without closing it.
    EXPECT_EQ(file_read("listing.txt"), (std::vector<uint8_t>{0x41, 0x0D, 0x42}));
}

TEST_F(Printer, NamesAndTruncation) {
    struct Case {
        std::string given, created; // created empty: no capture file
    };
    // ".txt" is added only when the given string has no dot anywhere, so the leading dot of
    // "./out" is enough to prevent it. The limit is 79 characters after that: 75 + 4 fits, 76 + 4
    // = 80 does not, and 78 plus its own dot fits as it stands.
    const Case cases[] = {
        {"out", "out.txt"},
        {"./out", "./out"},
        {"out.prn", "out.prn"},
        {std::string(75, 'p'), std::string(75, 'p') + ".txt"}, // 79 characters
        {std::string(76, 'q'), ""},                            // 80 would not fit
        {std::string(78, 'r') + ".", std::string(78, 'r') + "."},
        {std::string(79, 's') + ".", ""},
    };
    for (const Case &c : cases) {
        file_write("./out", {1, 2, 3}); // an existing file is added to, never emptied
        printer_open(c.given.c_str());
        if (c.created.empty()) {
            EXPECT_EQ(printer_port_in(0), 0xFF) << c.given;
            EXPECT_FALSE(file_exists(c.given)) << c.given;
            // A name cut to fit would show up here: 75 letters and ".txt" make 79.
            EXPECT_FALSE(file_exists(c.given.substr(0, 75) + ".txt")) << c.given;
        } else {
            EXPECT_EQ(printer_port_in(0), 0xFE) << c.given;
            printer_port_out(0x0E, 'Z');
            const std::vector<uint8_t> held = c.created == "./out"
                                                  ? std::vector<uint8_t>{1, 2, 3, 'Z'}
                                                  : std::vector<uint8_t>{'Z'};
            EXPECT_EQ(file_read(c.created), held) << c.given;
            std::remove(c.created.c_str());
        }
    }
}

TEST_F(Printer, FailedOpenLeavesPrinterNotReadyAndEarlierOutputKept) {
    printer_open("first.txt");
    printer_port_out(0, 'A');
    ASSERT_EQ(mkdir("folder.txt", 0700), 0);
    // A folder cannot be opened for writing, yet the attempt already closes first.txt, so the B
    // goes nowhere.
    printer_open("folder.txt");
    EXPECT_EQ(printer_port_in(5), 0xFF);
    printer_port_out(0, 'B');
    EXPECT_EQ(file_read("first.txt"), (std::vector<uint8_t>{'A'}));
}

TEST_F(Printer, OutputSurvivesAKilledProcess) {
    // SIGKILL cannot be caught, so the child gets no chance to flush a buffer at exit; the parent
    // finds only what had already reached the file.
    EXPECT_EXIT(
        {
            printer_open("killed.txt");
            for (char c : std::string("10 PRINT\r")) printer_port_out(0x0E, c);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    std::vector<uint8_t> want = {'1', '0', ' ', 'P', 'R', 'I', 'N', 'T', '\r'};
    EXPECT_EQ(file_read("killed.txt"), want);
}

} // namespace

TEST_F(Printer, ExactPathOfAnyLength) {
    // The command line's capture: the name as given, no ".txt", no limit.
    const std::string long_name = std::string(200, 'l');
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {{"plain", 0}, {long_name, 0}, {"folder/x.txt", 1}};
    for (const Case &c : cases) {
        printer_open("earlier.txt");
        EXPECT_EQ(printer_open_path(c.path.c_str()), c.result) << c.path;
        printer_port_out(0x0E, 'Z');
        EXPECT_EQ(printer_port_in(0), c.result ? 0xFF : 0xFE) << c.path;
        EXPECT_TRUE(file_read("earlier.txt").empty()) << c.path; // stopped receiving
        if (c.result == 0) {
            EXPECT_EQ(file_read(c.path), (std::vector<uint8_t>{'Z'})) << c.path;
            EXPECT_FALSE(file_exists(c.path + ".txt")) << c.path;
        }
    }
}

// A full disk: one line, the capture closed, and the printer then ready
// so that a printing program goes on rather than wait for ever.
TEST_F(Printer, WriteErrorIsReportedOnceAndThePrinterGoesOn) {
    // /dev/full opens normally and fails each write with no space left, so the error comes at the
    // first byte, not here.
    ASSERT_EQ(printer_open_path("/dev/full"), 0);
    printer_write_failed = 0;
    testing::internal::CaptureStderr();
    printer_port_out(0x0E, 0x41);
    printer_port_out(0x0E, 0x42);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tarn: cannot write the printer capture /dev/full (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(printer_write_failed, 1);
    for (int port = 0; port < 16; port++) EXPECT_EQ(printer_port_in(port), 0xFE) << port;
    // A new capture starts afresh.
    printer_open("again.txt");
    printer_port_out(0x00, 0x43);
    EXPECT_EQ(file_read("again.txt"), (std::vector<uint8_t>{0x43}));
    // A failed open reads as not ready again, so the ready state left by a write error does not
    // outlast the next open.
    printer_open("/no/such/folder/x.txt");
    EXPECT_EQ(printer_port_in(0), 0xFF);
}
