// The free DOS ROM in the real tarn binary, headless, on a blank image: a
// program formats it and uses every kind of file; the image is then read
// here, independently of the DOS.
#include "media/vzdos_fs.h"
#include "tests/e2e/e2e_session.h"
#include "tests/rom/vz_disk_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::vector<uint8_t> file_bytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Runs tarn headless on disk.dsk (blank, or the bytes given) until the
// text shows; the screen at the end.
std::string run_program(E2eSession &s, const std::string &program, const std::string &until,
                        const std::vector<uint8_t> &disk = {}) {
    E2eOptions o;
    o.files = {{"vzrom.v20", e2e_read_file(TARN_ROM_IMAGE)},
               {"vzdos.rom", e2e_read_file(TARN_DOS_IMAGE)}};
    if (!disk.empty()) o.files.push_back({"disk.dsk", disk});
    o.args = {"--headless", "-d",       "disk.dsk", "--type",        program,     "--until-text",
              until,        "--frames", "20000",    "--screen-text", "screen.txt"};
    o.wait_for_window = false;
    EXPECT_TRUE(s.start(o)) << s.log();
    EXPECT_EQ(s.wait_exit(240000), 0) << s.log();
    std::ifstream f(s.directory() + "/screen.txt");
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(DosE2e, AProgramFormatsSavesAndReadsBackEveryKindOfFile) {
    E2eSession s;
    std::string screen = run_program(s,
                                     "10 INIT:SAVE\"PROG\"\n"
                                     "20 OPEN\"DATA\",1:PR#\"DATA\",12.5,\"AB\":CLOSE\"DATA\"\n"
                                     "30 OPEN\"DATA\",0:IN#\"DATA\",A,B$:CLOSE\"DATA\":PRINT A;B$\n"
                                     "40 BSAVE\"SCR\",7000,71FF:REN\"SCR\",\"PIC\":ERA\"PROG\"\n"
                                     "50 DIR:STATUS:PRINT \"ALL\";\" OK\"\n"
                                     "RUN\n",
                                     "ALL OK");
    EXPECT_NE(screen.find(" 12.5 AB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("D:DATA"), std::string::npos) << screen;
    EXPECT_NE(screen.find("B:PIC"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("T:PROG"), std::string::npos) << screen;
    EXPECT_NE(screen.find("618 SECTORS FREE"), std::string::npos) << screen;

    auto img = file_bytes(s.directory() + "/disk.dsk");
    ASSERT_EQ(img.size(), 40u * VZ_TRACK_BYTES);
    auto dir = vz_image_sector(img, 0, 0);
    ASSERT_EQ(dir.size(), 128u);
    // PROG deleted (0x01, the rest kept), then the data file and the
    // picture in the sectors after the program's
    EXPECT_EQ(dir[0], 0x01);
    EXPECT_EQ(std::memcmp(dir.data() + 1, ":PROG    ", 9), 0);
    int len = (dir[14] | dir[15] << 8) - (dir[12] | dir[13] << 8);
    int n = (len + 125) / 126;
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 8);
    const uint8_t data[16] = {'D', ':', 'D', 'A',        'T', 'A', ' ', ' ',
                              ' ', ' ', 1,   uint8_t(n), 0,   0,   0,   0};
    EXPECT_EQ(std::memcmp(dir.data() + 16, data, 16), 0);
    const uint8_t pic[16] = {'B',  ':',  'P',  'I', 'C', ' ', ' ', ' ', ' ', ' ', 1, uint8_t(n + 1),
                             0x00, 0x70, 0x00, 0x72};
    EXPECT_EQ(std::memcmp(dir.data() + 32, pic, 16), 0);
    EXPECT_EQ(dir[48], 0);
    // the data file as PRINT shows its items, comma separated, CR ended
    auto text = vz_image_file(img, 1, n);
    const char want[] = " 12.5 ,AB\r";
    ASSERT_GE(text.size(), sizeof want);
    EXPECT_EQ(std::memcmp(text.data(), want, sizeof want - 1), 0);
    EXPECT_EQ(text[sizeof want - 1], 0);
    // the picture's five sectors follow; the program's are free again
    auto map = vz_image_sector(img, 0, 15);
    ASSERT_EQ(map.size(), 128u);
    unsigned bits = map[0] | map[1] << 8;
    EXPECT_EQ(bits, 0x3Fu << n);
    for (int i = 2; i < 128; i++) ASSERT_EQ(map[i], 0) << "map byte " << i;
    auto picture = vz_image_file(img, 1, n + 1);
    ASSERT_EQ(picture.size(), 5u * 126);
    // and as the C++ file system reads it
    VzdosImage v;
    v.bytes = img;
    std::vector<VzdosEntry> entries;
    ASSERT_EQ(vzdos_list(v, entries).error, VZDOS_OK);
    ASSERT_EQ(entries.size(), 2u);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vzdos_file_read(v, entries[1], bytes).error, VZDOS_OK);
    EXPECT_EQ(bytes.size(), 512u);
}

TEST(DosE2e, ADiskFullLeavesTheImageAsItWas) {
    E2eSession s;
    VzdosImage v;
    vzdos_format(v);
    std::string screen =
        run_program(s, "BSAVE\"A\",0000,EFFF:BSAVE\"B\",0000,EFFF\n", "?DISK FULL ERROR", v.bytes);
    auto img = file_bytes(s.directory() + "/disk.dsk");
    VzdosImage after;
    after.bytes = img;
    std::vector<VzdosEntry> entries;
    ASSERT_EQ(vzdos_list(after, entries).error, VZDOS_OK) << screen;
    ASSERT_EQ(entries.size(), 1u) << screen;
    EXPECT_EQ(vzdos_entry_name(entries[0]), "A");
    VzdosMap map;
    ASSERT_EQ(vzdos_map_read(after, map).error, VZDOS_OK);
    EXPECT_EQ(vzdos_map_free_count(map), 624 - 488); // 61,440 bytes in 488 sectors
}

TEST(DosE2e, ABadChecksumIsADiskError) {
    E2eSession s;
    VzdosImage v;
    vzdos_format(v);
    const uint8_t prog[] = {0xF1, 0x7A, 10, 0, 0x80, 0, 0, 0}; // 10 END
    ASSERT_EQ(vzdos_put(v, 'T', "PROG", 0x7AE9, prog, sizeof prog).error, VZDOS_OK);
    VzdosEntry e;
    ASSERT_EQ(vzdos_find(v, "PROG", e).error, VZDOS_OK);
    // a data byte of the program's sector changed, its sum not
    const uint8_t mark[] = {0xC3, 0x18, 0xE7, 0xFE};
    auto at = std::search(v.bytes.begin() + e.track * VZ_TRACK_BYTES, v.bytes.end(),
                          std::begin(mark), std::end(mark));
    ASSERT_NE(at, v.bytes.end());
    at[4 + 2] ^= 0x40;
    std::string screen = run_program(s, "LOAD\"PROG\"\n", "?DISK I/O ERROR", v.bytes);
    EXPECT_NE(screen.find("?DISK I/O ERROR"), std::string::npos) << screen;
}

// A disk word runs with interrupts off for longer than any fixed pause: the
// next line waits until the ROM reads the keyboard again, and none is lost.
TEST(DosE2e, LinesAfterADiskWordAreTypedWhole) {
    E2eSession s;
    VzdosImage v;
    vzdos_format(v);
    std::string screen =
        run_program(s, "10 PRINT 1\nSAVE\"A\"\nDIR\nPRINT 123*2\n", " 246", v.bytes);
    EXPECT_NE(screen.find("T:A"), std::string::npos) << screen;
    EXPECT_EQ(s.log().find("not yet typed"), std::string::npos) << s.log();
}

// Text still waiting at the end of a run (a program that never reads the
// keyboard again) is named on standard error.
TEST(DosE2e, TextLeftUntypedAtTheEndIsReported) {
    E2eSession s;
    E2eOptions o;
    o.files = {{"vzrom.v20", e2e_read_file(TARN_ROM_IMAGE)}};
    o.args = {"--headless", "--type", "10 GOTO 10\nRUN\nPRINT 1\n", "--frames", "400"};
    o.wait_for_window = false;
    ASSERT_TRUE(s.start(o)) << s.log();
    EXPECT_EQ(s.wait_exit(240000), 0) << s.log();
    EXPECT_NE(s.log().find("the run ended with 8 typed characters not yet typed"),
              std::string::npos)
        << s.log();
}

} // namespace
