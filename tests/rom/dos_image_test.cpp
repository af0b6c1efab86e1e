// The free DOS ROM image with the free ROM on the processor core, against
// the emulated disk controller and disk images made here from the track
// format: the sector driver through the jump table, then the words typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/disk.h"
#include "media/vzdos_fs.h"
#include "tests/rom/rom_rig.h"
#include "tests/rom/vz_disk_reader.h"

namespace {

namespace fs = std::filesystem;

// Bytes per track in a full-size image. The 16 slots of 154 bytes take 2464 of them, and the other
// 16 are a tail that holds no sector.
constexpr int TRACK = 2480;
constexpr int TRACKS = 40;
// Bytes the DOS takes below the top of memory when it starts. With the top at 0x8FFF, the new top
// is 0x8FFF - 587 = 0x8DB4 and the work area begins at 0x8DB5.
constexpr int WORK_SIZE = 587;
// CODE, RESULT and DONE belong to the stub that call() builds. The stub is 26 bytes long, so it
// ends well before RESULT.
constexpr uint16_t CODE = 0x8000, RESULT = 0x8100, DONE = 0x8101; // below the work area

// One sector as a format writes it; 'rewritten' puts the data part one
// byte later, as a write after the format does.
std::vector<uint8_t> sector_bytes(int track, int sector, const uint8_t *data, bool rewritten) {
    // Sync bytes, a zero and the header mark FE E7 18 C3. The data part further down has the same
    // four mark bytes in reverse order, which is how the two parts are told apart.
    std::vector<uint8_t> s = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xFE, 0xE7, 0x18, 0xC3};
    s.push_back(static_cast<uint8_t>(track));
    s.push_back(static_cast<uint8_t>(sector));
    // The header has its own one-byte sum, apart from the data sum: track 39, sector 15 gives 54.
    s.push_back(static_cast<uint8_t>(track + sector));
    // One more gap byte shifts all that follows it. The data then starts at offset 25 instead of
    // 24, and the sector is 155 bytes long instead of 154.
    for (int i = rewritten ? 6 : 5; i > 0; i--) s.push_back(0x80);
    for (uint8_t b : {0x00, 0xC3, 0x18, 0xE7, 0xFE}) s.push_back(b);
    // Sum of the 128 data bytes alone. At most it is 128 * 255 = 32640, so the two bytes stored
    // below, low one first, always hold it.
    unsigned sum = 0;
    for (int i = 0; i < 128; i++) {
        s.push_back(data[i]);
        sum += data[i];
    }
    s.push_back(sum & 0xFF);
    s.push_back(sum >> 8 & 0xFF);
    return s;
}

// A formatted track: sector s in slot (3 s) mod 16, or the 2:1 order.
std::vector<uint8_t> track_bytes(int track, bool two_to_one = false,
                                 const std::vector<std::vector<uint8_t>> *data = nullptr) {
    std::vector<uint8_t> t;
    static const uint8_t zero[128] = {};
    for (int slot = 0; slot < 16; slot++) {
        // 11 undoes 3 modulo 16 (3 * 11 = 33), so this gives the sector whose slot is 3 s mod 16:
        // slot 1 holds sector 11, slot 7 holds 13. In the 2:1 order slots 0, 1, 2, 3 hold sectors
        // 0, 8, 1, 9.
        int s = two_to_one ? (slot / 2 + (slot & 1) * 8) : slot * 11 % 16;
        // The data is indexed by sector number and not by slot, so the same 16 blocks serve both
        // orders. Without data all sectors are zero, as after a format.
        const uint8_t *d = data ? (*data)[s].data() : zero;
        auto b = sector_bytes(track, s, d, false);
        b.resize(154);
        t.insert(t.end(), b.begin(), b.end());
    }
    // Adds the 16 zero bytes of the tail after the last slot.
    t.resize(TRACK, 0);
    return t;
}

// Fixture for the tests below. A test usually writes an image file, calls boot() to mount it and
// bring the ROM to READY, then either drives the sector driver through call() or types words and
// watches the screen with wait_below(). Afterwards it examines the image file on the host. The rig
// belongs to the test, but disk_controller is global and outlives it, so SetUp puts it back to a
// known state.
class DosImage : public ::testing::Test {
  protected:
    RomRig rig;
    fs::path dir;
    std::string image;

    void SetUp() override {
        // The test's name is part of the path, so two different tests do not share a directory.
        dir = fs::temp_directory_path() /
              ("tarn_dos_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        image = (dir / "disk.dsk").string();
        // A test that stopped early may have left an image mounted. Both drives are released
        // before the controller's fields are reset by hand.
        disk_unmount(0);
        disk_unmount(1);
        disk_controller.selected_drive = -1;
        disk_controller.bit_counter = 8;
        disk_controller.head_position[0] = disk_controller.head_position[1] = 80;
        disk_controller.status = 0;
        disk_controller.ring_position = 0;
        disk_controller.previous_latch = 0;
        disk_controller.shift_register = 0;
        std::memset(disk_controller.track_buffer, 0, sizeof disk_controller.track_buffer);
    }
    // Releases drive 1's image before its directory is deleted. A test that mounts a second image
    // unmounts it itself, or leaves that to the next SetUp. The error_code form of remove_all
    // reports a failure without throwing.
    void TearDown() override {
        disk_unmount(0);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Reads a 16-bit value low byte first, as the Z80 stores it.
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    // Runs until a row below the last one holding 'mark' holds 'text'.
    bool wait_below(const std::string &mark, const std::string &text, int max_frames) {
        // The screen is examined before a frame is run, so max_frames = 0 tests the screen as it
        // stands.
        for (int i = 0; i <= max_frames; i++) {
            // The last row with the mark counts, so the answer to an earlier command of the same
            // name is passed over. While the mark is on no row, m stays -1 and all 16 rows are
            // searched; the caller should pick a mark that is on the screen by then.
            int m = -1;
            for (int r = 0; r < 16; r++)
                if (rig.row(r).find(mark) != std::string::npos) m = r;
            for (int r = m + 1; r < 16; r++)
                if (rig.row(r).find(text) != std::string::npos) return true;
            rig.run_frames(1);
        }
        return false;
    }
    void write_image(const std::vector<uint8_t> &bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before boot() mounts it. An existing file is replaced.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read_image() const {
        // Reads the host's file and not the controller's track buffer, so a test sees what has
        // really been written out.
        std::ifstream f(image, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // Boots the free ROM with the DOS, the image in drive 1.
    void boot() {
        // The order matters: the DOS must be in memory, and the ports and the image connected,
        // before the wait for READY lets the ROM find them. The function returns void because
        // gtest's ASSERT macros return from the function they stand in.
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE));
        std::ifstream f(TARN_DOS_IMAGE, std::ios::binary);
        ASSERT_TRUE(f) << "cannot read " << TARN_DOS_IMAGE;
        // The DOS fills 0x4000-0x5FFF. A shorter file fails the count below instead of running
        // with part of the DOS absent.
        f.read(reinterpret_cast<char *>(rig.mem + 0x4000), 8192);
        ASSERT_EQ(f.gcount(), 8192);
        rig.disk_in = disk_port_in;
        rig.disk_out = disk_port_out;
        ASSERT_EQ(disk_mount(0, image.c_str()), 0);
        ASSERT_TRUE(rig.wait_for("READY", 200)) << rig.screen();
    }
    // Follows two pointers: 0x79E6 holds the work area's address, and the word 49 bytes into it
    // holds the sector buffer's. Reading them anew each time keeps this right after the DOS has
    // moved.
    uint16_t buffer() const { return word(static_cast<uint16_t>(word(0x79E6) + 49)); }
    // Calls a jump table entry as programs do: interrupts off, IY at the
    // work area, IY+18 track, IY+17 sector. Returns A.
    int call(uint16_t entry, int track, int sector, int max_frames = 600) {
        // DI; LD IY,(0x79E6); LD (IY+18),track; LD (IY+17),sector; CALL entry; LD (RESULT),A; LD
        // A,1; LD (DONE),A; then a jump to itself. A is stored before it is reused for the flag.
        // The final loop keeps the processor here with interrupts off, so after a call() the ROM
        // no longer reads typed text.
        const uint8_t code[] = {0xF3,
                                0xFD,
                                0x2A,
                                0xE6,
                                0x79,
                                0xFD,
                                0x36,
                                0x12,
                                static_cast<uint8_t>(track),
                                0xFD,
                                0x36,
                                0x11,
                                static_cast<uint8_t>(sector),
                                0xCD,
                                static_cast<uint8_t>(entry),
                                static_cast<uint8_t>(entry >> 8),
                                0x32,
                                RESULT & 0xFF,
                                RESULT >> 8,
                                0x3E,
                                0x01,
                                0x32,
                                DONE & 0xFF,
                                DONE >> 8,
                                0x18,
                                0xFE};
        std::memcpy(rig.mem + CODE, code, sizeof code);
        // Cleared before each call, or the flag of the previous one would end the wait at once.
        rig.mem[DONE] = 0;
        rig.cpu.pc = CODE;
        // The ROM may have been stopped in a HALT when the last frame ended. The flag is cleared
        // so that the core executes from the new pc.
        rig.cpu.run_state &= static_cast<uint8_t>(~CPU_HALTED);
        for (int i = 0; i < max_frames && !rig.mem[DONE]; i++) rig.run_frames(1);
        // EXPECT and not ASSERT, because this function returns a value. After a timeout the RESULT
        // returned is whatever was there before.
        EXPECT_EQ(rig.mem[DONE], 1) << "the call did not come back";
        return rig.mem[RESULT];
    }
};

TEST_F(DosImage, StartsBelowALoweredTopOfMemory) {
    write_image(std::vector<uint8_t>(TRACK * TRACKS, 0));
    boot();
    // The DOS lowers BASIC's top of memory by the size of its work area, and the area starts on
    // the byte after it.
    EXPECT_EQ(word(0x78B1), 0x8FFF - WORK_SIZE);
    EXPECT_EQ(word(0x79E6), 0x8FFF - WORK_SIZE + 1);
    EXPECT_NE(word(0x79E2), 0);
    // The pointer at offset 49 is two bytes long and the buffer comes straight after it, at 51.
    EXPECT_EQ(buffer(), word(0x79E6) + 51);
    EXPECT_LE(word(0x78A0), word(0x78B1));
}

TEST_F(DosImage, FormatsWritesAndReadsBackByteForByte) {
    boot(); // an empty image file: a blank disk
    // The jump table entries used in these tests: 0x400E formats the track in IY+18, 0x4032 writes
    // the buffer to a sector and 0x4035 reads a sector into it. Formatting works on a whole track,
    // so the sector given here is just a filler.
    ASSERT_EQ(call(0x400E, 0, 0), 0);
    ASSERT_EQ(call(0x400E, 1, 0), 0);
    uint8_t data[128];
    // 7 is odd, so the 128 values all differ modulo 256 and data shifted by a byte cannot compare
    // equal.
    for (int i = 0; i < 128; i++) data[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(rig.mem + buffer(), data, 128);
    ASSERT_EQ(call(0x4032, 1, 5), 0);
    // Overwrites the buffer, so that the comparison can pass only with bytes the read brought back
    // from the disk.
    std::memset(rig.mem + buffer(), 0xEE, 128);
    ASSERT_EQ(call(0x4035, 1, 5), 0);
    EXPECT_EQ(std::memcmp(rig.mem + buffer(), data, 128), 0);

    auto img = read_image();
    ASSERT_GE(img.size(), static_cast<size_t>(2 * TRACK));
    // track 0 as a format writes it, track 1 with sector 5 rewritten
    auto t0 = track_bytes(0);
    EXPECT_TRUE(std::equal(t0.begin(), t0.end(), img.begin()));
    auto t1 = track_bytes(1);
    auto s5 = sector_bytes(1, 5, data, true); // 155 bytes: one into the next slot
    // Sector 5 is in slot 3 * 5 mod 16 = 15, the last one. It starts at 2310, so its 155th byte
    // lands at 2464, the first byte of the tail.
    std::copy(s5.begin(), s5.end(), t1.begin() + 15 * 154);
    for (int i = 0; i < TRACK; i++) ASSERT_EQ(img[TRACK + i], t1[i]) << "track 1 byte " << i;
}

TEST_F(DosImage, ReadsEitherOrderAndSpacingPastStrayBytes) {
    std::vector<std::vector<uint8_t>> data(16, std::vector<uint8_t>(128));
    // Sector s starts with the value 16 s, so a read that returns the wrong sector of the track
    // shows in the first byte.
    for (int s = 0; s < 16; s++)
        for (int i = 0; i < 128; i++) data[s][i] = static_cast<uint8_t>(s * 16 + i);
    std::vector<uint8_t> img;
    for (int t = 0; t < TRACKS; t++) {
        // Track 2 alone is in the 2:1 order; the driver has to find sectors by their headers and
        // not by a fixed position.
        auto tb = track_bytes(t, t == 2, &data);
        if (t == 3) { // sector 9 rewritten: one byte later
            // Slot 27 mod 16 = 11. The 155th byte of the rewritten sector replaces the first sync
            // byte of slot 12, which holds sector 4.
            int slot = 3 * 9 % 16;
            auto s = sector_bytes(3, 9, data[9].data(), true);
            std::copy(s.begin(), s.end(), tb.begin() + slot * 154);
            // These two bytes begin the header mark FE E7 18 C3 but the rest does not follow, so
            // the driver must drop the partial match and go on searching.
            tb[2470] = 0xFE; // stray bytes in the tail
            tb[2471] = 0xE7;
        }
        img.insert(img.end(), tb.begin(), tb.end());
    }
    write_image(img);
    boot();
    // Sectors 3 and 12 of track 2 lie in slots 6 and 9 of the 2:1 order. Sector 10 of track 3
    // checks that an ordinary sector still reads on the track with the rewritten one, and the last
    // two cases are the ends of the disk.
    const int cases[][2] = {{2, 3}, {2, 12}, {3, 9}, {3, 10}, {39, 15}, {0, 0}};
    for (auto &c : cases) {
        std::memset(rig.mem + buffer(), 0xEE, 128);
        EXPECT_EQ(call(0x4035, c[0], c[1]), 0) << "track " << c[0] << " sector " << c[1];
        EXPECT_EQ(std::memcmp(rig.mem + buffer(), data[c[1]].data(), 128), 0)
            << "track " << c[0] << " sector " << c[1];
    }
}

TEST_F(DosImage, ReportsErrorsAsNumbersAndGivesUp) {
    std::vector<uint8_t> img;
    for (int t = 0; t < TRACKS; t++) {
        auto tb = track_bytes(t);
        // A sector's data starts at offset 24, so offset 30 is its seventh data byte. It turns
        // from 0 to 1 while the stored sum stays 0.
        if (t == 1) tb[7 * 154 + 30] ^= 0x01; // a data byte of sector 7 (slot 7 holds 13)
        if (t == 2) std::fill(tb.begin() + 154, tb.begin() + 308, 0x80); // slot 1: sector 11 gone
        img.insert(img.end(), tb.begin(), tb.end());
    }
    write_image(img);
    boot();
    EXPECT_EQ(call(0x4035, 1, 13), 3); // checksum
    EXPECT_EQ(call(0x4035, 2, 11), 2); // sector not found, after a bounded search
    // A good sector on the same track still reads after the failed search, so the error leaves the
    // driver usable.
    EXPECT_EQ(call(0x4035, 2, 12), 0);
    EXPECT_EQ(call(0x4035, 40, 0), 2);       // past the last track
    disk_controller.write_protect[0] = 0x80; // as for a file opened only for reading
    EXPECT_EQ(call(0x4032, 2, 12), 4);       // write protected
    // The whole file is compared: neither the refused write nor the failed reads changed a byte.
    EXPECT_EQ(read_image(), img);
}

TEST_F(DosImage, ABlankImageIsNoDisk) {
    write_image(std::vector<uint8_t>(TRACK * TRACKS, 0));
    boot();
    // A track with no marks at all gives 1, where a formatted track that lacks just the wanted
    // sector gives 2.
    EXPECT_EQ(call(0x4035, 0, 0), 1);
}

TEST_F(DosImage, WordsTypedOnABlankDisk) {
    boot();
    rig.type("INIT\n");
    ASSERT_TRUE(rig.wait_for("(Y/N)", 100)) << rig.screen();
    rig.type("Y");
    // The answer is a single key without Enter. The frame limit is generous because all 40 tracks
    // are formatted before READY returns.
    ASSERT_TRUE(wait_below("(Y/N)", "READY", 3000)) << rig.screen();
    rig.type("STATUS\n");
    // Track 0 holds the directory and the map, which leaves 39 * 16 = 624 sectors for files.
    ASSERT_TRUE(wait_below("STATUS", "624 SECTORS FREE", 200)) << rig.screen();
    // The text is printed in two pieces so that HELLO stands on the screen only when the program
    // has run, and not in the typed line.
    rig.type("10 PRINT \"HEL\";\"LO\"\nSAVE\"PROG\"\n");
    ASSERT_TRUE(wait_below("SAVE", "READY", 300)) << rig.screen();
    // NEW empties the memory, so the later RUN"PROG" has to bring the program back from the disk.
    rig.type("NEW\nDIR\n");
    ASSERT_TRUE(wait_below("DIR", "T:PROG", 300)) << rig.screen();
    // SAVE refuses a name that is already there instead of replacing the file.
    rig.type("SAVE\"PROG\"\n");
    ASSERT_TRUE(wait_below("SAVE", "?FILE EXISTS ERROR", 300)) << rig.screen();
    rig.type("RUN\"PROG\"\n");
    ASSERT_TRUE(wait_below("RUN", "HELLO", 300)) << rig.screen();
    rig.type("BSAVE\"SCR\",7000,71FF\n");
    ASSERT_TRUE(wait_below("BSAVE", "READY", 600)) << rig.screen();
    rig.type("REN\"PROG\",\"GAME\"\n");
    ASSERT_TRUE(wait_below("REN", "READY", 300)) << rig.screen();
    rig.type("LOAD\"PROG\"\n");
    ASSERT_TRUE(wait_below("LOAD", "?FILE NOT FOUND ERROR", 300)) << rig.screen();

    auto img = read_image();
    auto dir = vz_image_sector(img, 0, 0);
    ASSERT_EQ(dir.size(), 128u);
    // The word at 0x78F9 is the end of the BASIC program in memory. The failed LOAD just before
    // must have left the program in place, since both the entry and the sector below are compared
    // with it.
    uint16_t end = word(0x78F9);
    // A directory entry is 16 bytes: type, colon, a name padded with spaces to eight characters,
    // first track and sector, then start and end address, low byte first. The renamed file keeps
    // its place at track 1, sector 0.
    const uint8_t game[16] = {'T',
                              ':',
                              'G',
                              'A',
                              'M',
                              'E',
                              ' ',
                              ' ',
                              ' ',
                              ' ',
                              1,
                              0,
                              0xE9,
                              0x7A,
                              static_cast<uint8_t>(end),
                              static_cast<uint8_t>(end >> 8)};
    EXPECT_EQ(std::memcmp(dir.data(), game, 16), 0);
    // The end address is one past the last byte, so 7000,71FF is stored as 0x7000 and 0x7200.
    const uint8_t scr[16] = {'B', ':', 'S', 'C', 'R',  ' ',  ' ',  ' ',
                             ' ', ' ', 1,   1,   0x00, 0x70, 0x00, 0x72};
    EXPECT_EQ(std::memcmp(dir.data() + 16, scr, 16), 0);
    // A zero in an entry's first byte marks the end of the directory.
    EXPECT_EQ(dir[32], 0);
    auto map = vz_image_sector(img, 0, 15);
    ASSERT_EQ(map.size(), 128u);
    // One bit per sector from track 1, sector 0 upwards, set when in use. A sector carries 126
    // bytes of a file, so the 512 bytes of the screen need five; with the program's one that makes
    // bits 0-5.
    EXPECT_EQ(map[0], 0x3F); // the program's sector and the screen's five
    auto prog = vz_image_sector(img, 1, 0);
    ASSERT_EQ(prog.size(), 128u);
    EXPECT_EQ(std::memcmp(prog.data(), rig.mem + 0x7AE9, end - 0x7AE9), 0);
    // The last two bytes of a sector are the track and sector of the next one in the file; 0, 0
    // ends the chain.
    EXPECT_EQ(prog[126], 0);
    EXPECT_EQ(prog[127], 0);
}

TEST_F(DosImage, ReadsWhatTheCxxWriterPuts) {
    VzdosImage img;
    vzdos_format(img);
    // 10 PRINT "FROM C++", its link filled in below
    std::vector<uint8_t> prog = {0,   0,   0x0A, 0,   0xB2, '"', 'F', 'R', 'O',
                                 'M', ' ', 'C',  '+', '+',  '"', 0,   0,   0};
    // The link is the address of the next line, here the closing pair of zeros: 18 bytes in all,
    // so 0x7AE9 + 16 = 0x7AF9.
    uint16_t next = static_cast<uint16_t>(0x7AE9 + prog.size() - 2);
    prog[0] = next & 0xFF;
    prog[1] = next >> 8;
    const uint8_t code[] = {0x3E, 0x2A, 0x32, 0xFF, 0x71, 0xC9}; // '*' to the last cell
    const char data[] = "1,TWO\r";
    ASSERT_EQ(vzdos_put(img, 'T', "PROG", 0x7AE9, prog.data(), prog.size()).error, VZDOS_OK);
    ASSERT_EQ(vzdos_put(img, 'B', "CODE", 0x8000, code, sizeof code).error, VZDOS_OK);
    // The length 6 leaves out the string's closing NUL, so the item list ends with the CR.
    ASSERT_EQ(vzdos_put(img, 'D', "NUMS", 0, reinterpret_cast<const uint8_t *>(data), 6).error,
              VZDOS_OK);
    write_image(img.bytes);
    boot();
    rig.type("RUN\"PROG\"\n");
    ASSERT_TRUE(wait_below("RUN", "FROM C++", 300)) << rig.screen();
    rig.type("BRUN\"CODE\"\n");
    ASSERT_TRUE(wait_below("BRUN", "READY", 300)) << rig.screen();
    EXPECT_EQ(rig.mem[0x8000], 0x3E);
    // CLS removes the earlier RUN and BRUN lines. A+1 shows that the first item was read as a
    // number: 1 becomes 2.
    rig.type("CLS\n10 OPEN\"NUMS\",0:IN#\"NUMS\",A,B$:CLOSE\"NUMS\":PRINT A+1;B$\nRUN\n");
    ASSERT_TRUE(wait_below("RUN", " 2 TWO", 300)) << rig.screen();
    EXPECT_EQ(read_image(), img.bytes); // reading writes nothing
}

// Disk programs start by lowering the top of memory when more than 49,000
// bytes are fitted, making the hook at 0x79AC JP 0x36F5 and calling the
// DOS's initialise through USR: the statement goes on after USR, the GOSUB
// returns, and the DOS works from its new place.
TEST_F(DosImage, AProgramMovesTheDosUnderALoweredTop) {
    struct Case {
        uint16_t memory_top;
        int top_high; // the top's high byte afterwards
    };
    // Traced for 0xFFFF: the DOS first lowers the top to 0xFDB4 = 64948, over 49000, so the GOSUB
    // runs. It pokes 189 into the high byte, giving 0xBDB4, and calls 0x4004, which takes 587
    // bytes more: 0xBB69. For 0x8FFF the top is 0x8DB4 = 36276, so the GOSUB is skipped and the
    // high byte stays 0x8D.
    for (const Case &c : {Case{0xFFFF, 0xBB}, Case{0x8FFF, 0x8D}}) {
        SCOPED_TRACE(c.memory_top);
        VzdosImage img;
        vzdos_format(img);
        const uint8_t code[] = {0x3E, 0x2A, 0x32, 0x00, 0x81, 0xC9}; // '*' to 0x8100
        ASSERT_EQ(vzdos_put(img, 'B', "CODE", 0x8000, code, sizeof code).error, VZDOS_OK);
        write_image(img.bytes);
        // Set before boot(), because the DOS takes its place below the top while starting.
        rig.memory_top = c.memory_top;
        boot();
        rig.type("2 IF PEEK(30897)+256*PEEK(30898)>49000, GOSUB 65000\n"
                 "10 PRINT \"ON\";PEEK(30898)\n20 END\n"
                 "65000 POKE31148,201:POKE31148,195:POKE31149,245:POKE31150,54\n"
                 "65010 POKE30898,189:POKE30862,4:POKE30863,64:POKEUSR(3),0:RETURN\n"
                 "CLS\nRUN\n");
        // PRINT puts a space before a positive number, so the text sought is "ON 187" or "ON 141".
        ASSERT_TRUE(wait_below("RUN", "ON " + std::to_string(c.top_high), 300)) << rig.screen();
        EXPECT_EQ(word(0x79E6), word(0x78B1) + 1);
        rig.type("DIR\n");
        ASSERT_TRUE(wait_below("DIR", "B:CODE", 300)) << rig.screen();
        rig.type("BRUN\"CODE\"\n");
        ASSERT_TRUE(wait_below("BRUN", "READY", 300)) << rig.screen();
        EXPECT_EQ(rig.mem[0x8100], 0x2A);
        disk_unmount(0);
        // The next case needs a machine without the moved DOS and the patched hook, so the whole
        // rig is replaced once the image is unmounted.
        rig = RomRig{};
    }
}

// Machine code has BASIC run a statement of its own: it points 0x78A4 at a
// one-line program, pushes the text pointer and jumps to 0x36E9.
TEST_F(DosImage, MachineCodeHasBasicRunAStatement) {
    VzdosImage img;
    vzdos_format(img);
    const uint8_t code[] = {0x3E, 0x2A, 0x32, 0x00, 0x81, 0xC9}; // '*' to 0x8100
    ASSERT_EQ(vzdos_put(img, 'B', "CODE", 0x8000, code, sizeof code).error, VZDOS_OK);
    write_image(img.bytes);
    boot();
    // 0x8900: 65535 BRUN"CODE"
    const uint8_t line[] = {0x10, 0x89, 0xFF, 0xFF, 'B', 0x8E, '"', 'C',
                            'O',  'D',  'E',  '"',  0,   0,    0};
    std::memcpy(rig.mem + 0x8900, line, sizeof line);
    // 0x8800: LD HL,0x8900; LD (0x78A4),HL; LD HL,0x8904; PUSH HL; JP 0x36E9
    const uint8_t start[] = {0x21, 0x00, 0x89, 0x22, 0xA4, 0x78, 0x21,
                             0x04, 0x89, 0xE5, 0xC3, 0xE9, 0x36};
    // The pointer pushed is 0x8904, the first byte of the statement after the line's link and
    // number.
    std::memcpy(rig.mem + 0x8800, start, sizeof start);
    rig.cpu.pc = 0x8800;
    rig.cpu.run_state &= static_cast<uint8_t>(~CPU_HALTED);
    // The star that CODE stores at 0x8100 shows that the statement was run; the loop stops there
    // or after 300 frames.
    for (int i = 0; i < 300 && rig.mem[0x8100] != 0x2A; i++) rig.run_frames(1);
    EXPECT_EQ(rig.mem[0x8100], 0x2A) << rig.screen();
    EXPECT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
}

TEST_F(DosImage, AProgramReadsAndWritesSectorsThroughTheJumpTable) {
    VzdosImage img;
    vzdos_format(img);
    uint8_t data[128];
    for (int i = 0; i < 128; i++) data[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(vzdos_sector_write(img, 3, 7, data).error, VZDOS_OK);
    write_image(img.bytes);
    boot();
    // as machine code called by USR finds IY: read track 3 sector 7, then
    // write the buffer to track 4 sector 2, the results at 0x8100-0x8101
    const uint8_t code[] = {0xF3, 0xFD, 0x36, 0x12, 0x03, 0xFD, 0x36, 0x11, 0x07, 0xCD, 0x35,
                            0x40, 0x32, 0x00, 0x81, 0xFD, 0x36, 0x12, 0x04, 0xFD, 0x36, 0x11,
                            0x02, 0xCD, 0x32, 0x40, 0x32, 0x01, 0x81, 0xFB, 0xC9};
    std::memcpy(rig.mem + 0x8000, code, sizeof code);
    // Set to a value other than 0, so that a zero in either place must come from the driver's A
    // register.
    rig.mem[0x8100] = rig.mem[0x8101] = 0xEE;
    // 30862 and 30863 hold the address USR calls, low byte first: 128 * 256 = 0x8000. BACK is
    // printed in two pieces so that the typed line does not match it.
    rig.type("POKE 30862,0:POKE 30863,128:A=USR(0):PRINT \"BA\";\"CK\"\n");
    ASSERT_TRUE(wait_below("USR", "BACK", 600)) << rig.screen();
    EXPECT_EQ(rig.mem[0x8100], 0);
    EXPECT_EQ(rig.mem[0x8101], 0);
    EXPECT_EQ(std::memcmp(rig.mem + buffer(), data, 128), 0);
    VzdosImage after;
    std::string message;
    ASSERT_TRUE(vzdos_image_load(image.c_str(), after, message)) << message;
    uint8_t back[128];
    ASSERT_EQ(vzdos_sector_read(after, 4, 2, back).error, VZDOS_OK);
    EXPECT_EQ(std::memcmp(back, data, 128), 0);
}

TEST_F(DosImage, ADosErrorIsTrappedWithItsNumber) {
    VzdosImage img;
    vzdos_format(img);
    write_image(img.bytes);
    boot();
    rig.type("10 ON ERROR GOTO 30\n20 LOAD\"NONE\"\n30 PRINT \"E\";ERR\nRUN\n");
    ASSERT_TRUE(wait_below("RUN", "E 51", 300)) << rig.screen();
}

TEST_F(DosImage, ADataFileWrittenAgainIsReplaced) {
    VzdosImage img;
    vzdos_format(img);
    write_image(img.bytes);
    boot();
    rig.type("10 SAVE\"P\"\n20 OPEN\"F\",1:PR#\"F\",1:CLOSE\"F\":OPEN\"F\",1:PR#\"F\",2\n"
             "30 OPEN\"F\",0:IN#\"F\",A:PRINT \"A\";A:ON ERROR GOTO 50\n40 OPEN\"P\",1\n"
             "50 PRINT \"E\";ERR\nRUN\n");
    ASSERT_TRUE(wait_below("RUN", "E 53", 600)) << rig.screen();
    EXPECT_TRUE(wait_below("RUN", "A 2", 0)) << rig.screen();
    VzdosImage after;
    std::string message;
    ASSERT_TRUE(vzdos_image_load(image.c_str(), after, message)) << message;
    std::vector<VzdosEntry> entries;
    ASSERT_EQ(vzdos_list(after, entries).error, VZDOS_OK);
    // P and a single F: the second writing did not add another entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].type, 'D');
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vzdos_file_read(after, entries[1], bytes).error, VZDOS_OK);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string(" 2 \r"));
}

// The host takes no byte past track 0 (a file size limit stands in for a
// full disk): the program's sector is lost, so the DOS must stop with an
// error before the directory names the file, and say why on stderr.
TEST_F(DosImage, AWriteTheHostRefusesIsADiskErrorAndLeavesNoEntry) {
    VzdosImage img;
    vzdos_format(img);
    write_image(img.bytes);
    const std::string log = (dir / "stderr.txt").string();
    // The file size limit and the redirected stderr hold for a whole process, so they are set in a
    // child and the test process keeps its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ would kill the child. Ignored, it lets the write fail with
        // an error that the emulator can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 2480 bytes is exactly track 0, so the directory can still be written while the program's
        // sector on track 1 cannot.
        struct rlimit limit = {TRACK, TRACK};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!std::freopen(log.c_str(), "w", stderr)) _exit(3);
        boot();
        rig.type("10 PRINT 1\nSAVE\"P\"\n");
        bool error = wait_below("SAVE", "?WRITE PROTECTED", 600);
        std::fflush(stderr);
        // _exit skips TearDown and the rest of gtest, so the child does not delete the directory
        // the parent still needs. It does not flush stdio either, hence the fflush above. Status 3
        // means the log could not be opened, 4 a failed check and 5 no error on the screen.
        _exit(::testing::Test::HasFailure() ? 4 : error ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "5: the DOS gave no error";
    VzdosImage after;
    std::string message;
    ASSERT_TRUE(vzdos_image_load(image.c_str(), after, message)) << message;
    std::vector<VzdosEntry> entries;
    ASSERT_EQ(vzdos_list(after, entries).error, VZDOS_OK);
    // The program's sector is written before its directory entry, so a failure there leaves the
    // directory empty.
    EXPECT_TRUE(entries.empty());
    std::ifstream f(log);
    std::string text{std::istreambuf_iterator<char>(f), {}};
    EXPECT_NE(text.find("cannot write to the disk image " + image), std::string::npos) << text;
}

TEST_F(DosImage, TheCxxReaderReadsWhatTheDosWrites) {
    boot();
    rig.type("INIT\n");
    ASSERT_TRUE(rig.wait_for("(Y/N)", 100)) << rig.screen();
    rig.type("Y");
    ASSERT_TRUE(wait_below("(Y/N)", "READY", 3000)) << rig.screen();
    rig.type("10 A=1\n");
    // The lines also serve as marks, and wait_below() looks for a mark within one row, so each has
    // to fit on a single screen row.
    for (const char *line : {"SAVE\"ONE\"", "BSAVE\"MEM\",8000,80FF", "ERA\"ONE\"",
                             "OPEN\"D\",1:PR#\"D\",\"X\";7:CLOSE\"D\""}) {
        // Clears the previous command's READY and any error text, so that both checks below
        // concern this line alone.
        rig.type("CLS\n");
        rig.type(std::string(line) + "\n");
        ASSERT_TRUE(wait_below(line, "READY", 600)) << rig.screen();
        ASSERT_LT(rig.find_row("ERROR"), 0) << rig.screen();
    }
    VzdosImage img;
    std::string message;
    ASSERT_TRUE(vzdos_image_load(image.c_str(), img, message)) << message;
    std::vector<VzdosEntry> entries;
    ASSERT_EQ(vzdos_list(img, entries).error, VZDOS_OK);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, 'D'); // in ONE's freed slot
    EXPECT_EQ(vzdos_entry_name(entries[0]), "D");
    EXPECT_EQ(entries[1].type, 'B');
    EXPECT_EQ(vzdos_entry_name(entries[1]), "MEM");
    EXPECT_EQ(entries[1].start, 0x8000);
    EXPECT_EQ(entries[1].end, 0x8100);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vzdos_file_read(img, entries[1], bytes).error, VZDOS_OK);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.mem + 0x8000));
    ASSERT_EQ(vzdos_file_read(img, entries[0], bytes).error, VZDOS_OK);
    // As PRINT shows them: the string as it is, the number with a space on either side, a comma
    // between the items and CR at the end.
    const std::string want = "X, 7 \r";
    ASSERT_GE(bytes.size(), want.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(want.size())), want);
    VzdosMap map;
    ASSERT_EQ(vzdos_map_read(img, map).error, VZDOS_OK);
    // 8000,80FF is 256 bytes, four more than two sectors hold, so MEM takes three.
    EXPECT_EQ(vzdos_map_free_count(map), 624 - 4); // MEM's 3 sectors and D's one
}

} // namespace

// Images as archives hold them, each cut from one drive image: a short last
// track, short tracks throughout, and either with a stray byte after it.
struct ArchiveLayoutCase {
    const char *what;
    // Every track then has 2464 bytes, the 16 slots without the tail; otherwise that is true of
    // the last track alone.
    bool all_tracks_short;
    bool stray_byte;
    // Expected file size: 39 * 2480 + 2464 = 99184 with a short last track, 40 * 2464 = 98560 with
    // short tracks throughout, and one more with the stray byte.
    size_t size;
};

std::vector<uint8_t> archive_layout_of(const std::vector<uint8_t> &drive, bool all_short,
                                       bool stray) {
    std::vector<uint8_t> out;
    for (int t = 0; t < TRACKS; t++) {
        int keep = all_short || t == TRACKS - 1 ? 2464 : TRACK;
        out.insert(out.end(), drive.begin() + t * TRACK, drive.begin() + t * TRACK + keep);
    }
    if (stray) out.push_back(0x1A);
    return out;
}

TEST_F(DosImage, EveryArchiveLayoutReadsAndWritesInItsOwnSize) {
    const ArchiveLayoutCase cases[] = {
        {"short last track", false, false, 99184},
        {"short last track and a stray byte", false, true, 99185},
        {"short tracks", true, false, 98560},
        {"short tracks and a stray byte", true, true, 98561},
    };
    VzdosImage drive;
    vzdos_format(drive);
    std::vector<uint8_t> prog = {0,   0,   0x0A, 0,   0xB2, '"', 'L', 'A',
                                 'Y', 'O', 'U',  'T', '"',  0,   0,   0};
    uint16_t next = static_cast<uint16_t>(0x7AE9 + prog.size() - 2);
    prog[0] = next & 0xFF;
    prog[1] = next >> 8;
    // a file on the last track, whose tail the short layouts leave off
    std::vector<uint8_t> filler(38 * 16 * 126 - 100, 0x55);
    // The filler needs 38 * 16 = 608 sectors, all of tracks 1 to 38. PROG then gets sector 0 of
    // track 39 and CODE sectors 1 to 4.
    ASSERT_EQ(vzdos_put(drive, 'D', "FILL", 0, filler.data(), filler.size()).error, VZDOS_OK);
    ASSERT_EQ(vzdos_put(drive, 'T', "PROG", 0x7AE9, prog.data(), prog.size()).error, VZDOS_OK);
    // four sectors, so that NEW takes sector 5, the track's last slot, whose
    // rewrite runs into the tail
    std::vector<uint8_t> code(400);
    for (size_t i = 0; i < code.size(); i++) code[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(vzdos_put(drive, 'B', "CODE", 0x8000, code.data(), code.size()).error, VZDOS_OK);
    VzdosEntry entry;
    ASSERT_EQ(vzdos_find(drive, "CODE", entry).error, VZDOS_OK);
    ASSERT_EQ(entry.track, 39) << "the test wants a file on the last track";

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // gtest calls SetUp once per test, so each layout calls it again for a new directory and a
        // reset controller, paired with TearDown at the end of the loop. Both can be repeated
        // without harm, so gtest's own calls around the loop do not matter.
        SetUp();
        auto bytes = archive_layout_of(drive.bytes, c.all_tracks_short, c.stray_byte);
        ASSERT_EQ(bytes.size(), c.size);
        write_image(bytes);
        boot();
        rig.type("DIR\n");
        ASSERT_TRUE(wait_below("DIR", "B:CODE", 300)) << rig.screen();
        rig.type("CLS\nRUN\"PROG\"\n");
        ASSERT_TRUE(wait_below("RUN", "LAYOUT", 300)) << rig.screen();
        rig.type("CLS\nBLOAD\"CODE\"\n");
        ASSERT_TRUE(wait_below("BLOAD", "READY", 300)) << rig.screen();
        ASSERT_LT(rig.find_row("ERROR"), 0) << rig.screen();
        EXPECT_EQ(std::memcmp(rig.mem + 0x8000, code.data(), code.size()), 0);
        // BLOAD leaves the BASIC program alone, so this saves the one RUN"PROG" loaded, and the
        // file is compared with prog below.
        rig.type("CLS\nSAVE\"NEW\"\n");
        ASSERT_TRUE(wait_below("SAVE", "READY", 600)) << rig.screen();
        ASSERT_LT(rig.find_row("ERROR"), 0) << rig.screen();

        auto after = read_image();
        EXPECT_EQ(after.size(), c.size);
        if (c.stray_byte) {
            // The rewritten sector in slot 15 ends at 2310 + 155 = 2465, one byte more than a
            // short track has. On the last track that is just where the stray byte sits, so this
            // shows that the write did not run over it.
            EXPECT_EQ(after.back(), 0x1A);
        }
        VzdosImage back;
        std::string message;
        ASSERT_TRUE(vzdos_image_load(image.c_str(), back, message)) << message;
        std::vector<uint8_t> saved;
        ASSERT_EQ(vzdos_find(back, "NEW", entry).error, VZDOS_OK);
        ASSERT_EQ(vzdos_file_read(back, entry, saved).error, VZDOS_OK);
        EXPECT_EQ(saved, prog);
        ASSERT_EQ(vzdos_find(back, "CODE", entry).error, VZDOS_OK);
        // CODE shares the track with NEW, so reading it again shows that the save did not damage
        // its neighbours.
        VzdosResult r = vzdos_file_read(back, entry, saved);
        ASSERT_EQ(r.error, VZDOS_OK) << vzdos_result_text(r);
        EXPECT_EQ(saved, code);
        TearDown();
    }
}

TEST_F(DosImage, DriveTwoReadsAndWritesTheSecondImage) {
    VzdosImage first, second;
    vzdos_format(first);
    vzdos_format(second);
    const uint8_t one[] = {1}, two[] = {2, 2};
    ASSERT_EQ(vzdos_put(first, 'B', "ONFIRST", 0x8000, one, 1).error, VZDOS_OK);
    ASSERT_EQ(vzdos_put(second, 'B', "ONSECOND", 0x8000, two, 2).error, VZDOS_OK);
    write_image(first.bytes);
    const std::string image2 = (dir / "second.dsk").string();
    std::ofstream(image2, std::ios::binary)
        .write(reinterpret_cast<const char *>(second.bytes.data()),
               static_cast<std::streamsize>(second.bytes.size()));
    // Drive numbers start at 0 here and at 1 in BASIC, so this is DRIVE 2. boot() mounts drive 0
    // only and leaves this one in place.
    ASSERT_EQ(disk_mount(1, image2.c_str()), 0);
    boot();
    rig.type("DRIVE 2:DIR\n");
    ASSERT_TRUE(wait_below("DIR", "B:ONSECOND", 300)) << rig.screen();
    // DRIVE 2 stays selected from the line before, so the file goes to the second image although
    // no drive is named.
    rig.type("CLS\nBSAVE\"NEW2\",8000,8001\n");
    ASSERT_TRUE(wait_below("BSAVE", "READY", 300)) << rig.screen();
    rig.type("CLS\nDRIVE1:DIR\n");
    ASSERT_TRUE(wait_below("DIR", "B:ONFIRST", 300)) << rig.screen();
    EXPECT_LT(rig.find_row("NEW2"), 0) << rig.screen();
    // Unmounted here because TearDown releases drive 0 alone, and done before the second file is
    // read back.
    disk_unmount(1);
    VzdosImage after;
    std::string message;
    ASSERT_TRUE(vzdos_image_load(image2.c_str(), after, message)) << message;
    VzdosEntry entry;
    EXPECT_EQ(vzdos_find(after, "NEW2", entry).error, VZDOS_OK);
    ASSERT_TRUE(vzdos_image_load(image.c_str(), after, message)) << message;
    // The first image is checked as well: a write sent to the wrong drive would show up here.
    EXPECT_EQ(vzdos_find(after, "NEW2", entry).error, VZDOS_FILE_NOT_FOUND);
}
