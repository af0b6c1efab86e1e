/*
 * Drives the disk controller through its ports and compares the track buffer and the image file
 * with known bytes. In the latch byte the low four bits are stepper phases, bits 4 and 7 select
 * drive 0 or 1, bit 5 carries write data and bit 6 closes the write gate. Selecting a drive or
 * stepping to an even head position loads a track into the buffer. Bytes written with the gate
 * open change the buffer first and reach the file when the gate closes. The controller is one
 * global object, so the fixture resets it around each test.
 */
#include "media/disk.h"
#include "media/disk_layout.h"
#include "tests/media/scratch_dir.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr uint8_t SELECT0 = 0x10;
// A 1 is sent as a change of this bit between two latch writes, not as its level, so the tests
// must carry the last latch value along.
constexpr uint8_t DATA = 0x20;
constexpr uint8_t GATE_CLOSED = 0x40;

// Track t of the test image holds bytes (t * 31 + i * 7) & 0xFF.
uint8_t image_byte(int track, int i) {
    // Neighbouring bytes differ by 7 and neighbouring tracks by 31, so a shifted byte or a wrong
    // track shows up. Byte 5 of track 1 is 31 + 35 = 66.
    return static_cast<uint8_t>(track * 31 + i * 7);
}

std::vector<uint8_t> test_image(int tracks) {
    std::vector<uint8_t> image(tracks * DISK_TRACK_BYTES);
    for (int t = 0; t < tracks; t++)
        for (int i = 0; i < DISK_TRACK_BYTES; i++)
            image[t * DISK_TRACK_BYTES + i] = image_byte(t, i);
    return image;
}

// Compares the track's bytes only; the ring buffer goes on beyond them, and a load leaves that
// tail alone.
bool buffer_holds_track(int track) {
    for (int i = 0; i < DISK_TRACK_BYTES; i++)
        if (disk_controller.track_buffer[i] != image_byte(track, i)) return false;
    return true;
}

// Back to the power-on state with no images.
void disk_power_on() {
    // The images must be unmounted before the memset, which would wipe the pointers to them and
    // leave nothing to close.
    disk_unmount(0);
    disk_unmount(1);
    DiskController &d = disk_controller;
    std::memset(&d, 0, sizeof d);
    // Zero would mean drive 0, so "none selected" needs its own value after the memset. The heads
    // stand at 80 until a mount moves them to 0.
    d.selected_drive = -1;
    d.bit_counter = 8;
    d.write_protect[0] = d.write_protect[1] = 0x80;
    d.head_position[0] = d.head_position[1] = 80;
}

// One byte through the write-data line: clock half, then data half that
// toggles bit 5 for a 1.
void write_byte(uint8_t &latch, uint8_t byte) {
    // A byte takes 16 port writes, high bit first, and the gate must already be open. The latch is
    // passed by reference because the toggled level has to carry over into the next byte.
    for (int bit = 7; bit >= 0; bit--) {
        disk_port_out(latch);
        if ((byte >> bit) & 1) latch ^= DATA;
        disk_port_out(latch);
    }
}

// Poll, then eight data reads; returns the eighth (the whole byte).
uint8_t read_byte() {
    // The poll lets one byte through, and each data read returns the bits shifted out so far. The
    // eighth read also fetches the next ring byte into the shift register, so a byte is returned
    // one call after it was fetched.
    disk_port_in(2);
    uint8_t value = 0;
    for (int i = 0; i < 8; i++) value = disk_port_in(1);
    return value;
}

class Disk : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        disk_power_on();
    }
    // The images are unmounted before the base class tears down the scratch folder.
    void TearDown() override {
        disk_power_on();
        ScratchDir::TearDown();
    }
    // The file is written anew on each call, so a test that mounts in a loop starts from unchanged
    // contents.
    void mount_test_image(int tracks = 40) {
        file_write("disk.dsk", test_image(tracks));
        ASSERT_EQ(disk_mount(0, "disk.dsk"), 0);
    }
};

TEST_F(Disk, PowerOnState) {
    disk_power_on();
    EXPECT_EQ(disk_controller.selected_drive, -1);
    EXPECT_EQ(disk_controller.head_position[0], 80);
    EXPECT_EQ(disk_port_in(3), 0xFF);
}

TEST_F(Disk, SelectingDriveZeroLoadsTrackZero) {
    mount_test_image();
    // Mounting has already moved the head from 80 to 0 and lifted the write protection; the track
    // itself is checked after the drive is selected.
    EXPECT_EQ(disk_controller.head_position[0], 0);
    EXPECT_EQ(disk_controller.write_protect[0], 0x00);
    disk_port_out(SELECT0 | GATE_CLOSED);
    EXPECT_EQ(disk_controller.selected_drive, 0);
    EXPECT_TRUE(buffer_holds_track(0));
    EXPECT_EQ(disk_controller.ring_position, 0);
}

// Going to the next phase bit (1, 2, 4, 8, then 1 again) steps in by one position, and going to
// the previous one steps out. Two positions make a track, so position 4 is track 2.
TEST_F(Disk, SteppingInAndOutLoadsOnEvenPositions) {
    mount_test_image();
    struct Step {
        uint8_t phases;
        int position;
        int loaded_track; // -1: the buffer is not reloaded
    };
    // Starting at 0 with phase 0 last written.
    const Step steps[] = {
        {0x2, 1, -1},                                          // in
        {0x4, 2, 1},                                           // in: track 1 from offset 2480
        {0x8, 3, -1}, {0x1, 4, 2}, {0x2, 5, -1}, {0x6, 5, -1}, // two phases: no step
        {0x0, 5, -1},                                          // none: no step
        {0x1, 5, -1},                                          // phase 0 after none: no step
        {0x8, 4, 2},                                           // out
        {0x4, 3, -1}, {0x2, 2, 1}, {0x1, 1, -1}, {0x8, 0, 0},  // out to 0
        {0x4, 0, 0},  // out again at 0: stays, reloads track 0
        {0x4, 0, -1}, // same phase again: no step
    };
    // A step is judged against the phase written before, so one phase is set first, at position 0,
    // to give the first entry its direction.
    disk_port_out(SELECT0 | GATE_CLOSED | 0x1);
    for (const Step &s : steps) {
        // Tracks 0, 1 and 2 begin with 0, 31 and 62, so 0xEE in the first byte can only mean that
        // no load took place.
        std::memset(disk_controller.track_buffer, 0xEE, DISK_TRACK_BYTES);
        disk_port_out(SELECT0 | GATE_CLOSED | s.phases);
        EXPECT_EQ(disk_controller.head_position[0], s.position) << int(s.phases);
        if (s.loaded_track >= 0)
            EXPECT_TRUE(buffer_holds_track(s.loaded_track)) << int(s.phases);
        else
            EXPECT_EQ(disk_controller.track_buffer[0], 0xEE) << int(s.phases);
    }
}

TEST_F(Disk, SteppingStopsAt80) {
    mount_test_image();
    uint8_t phases[] = {0x1, 0x2, 0x4, 0x8};
    disk_port_out(SELECT0 | GATE_CLOSED | 0x8);
    // Phase 0x8 was written before, so the first 0x1 already steps in. The loop ends on 0x8 again,
    // which makes the later 0x1 one more step in.
    for (int i = 0; i < 100; i++) disk_port_out(SELECT0 | GATE_CLOSED | phases[i % 4]);
    EXPECT_EQ(disk_controller.head_position[0], 80);
    // Track 40 lies past the end of a 40-track image: the buffer keeps
    // what it held.
    std::memset(disk_controller.track_buffer, 0xEE, DISK_TRACK_BYTES);
    disk_port_out(SELECT0 | GATE_CLOSED | 0x1); // blocked step in, position even
    EXPECT_EQ(disk_controller.head_position[0], 80);
    EXPECT_EQ(disk_controller.track_buffer[0], 0xEE);
}

TEST_F(Disk, PollThenEightReadsShiftOutOneByte) {
    mount_test_image();
    disk_port_out(SELECT0 | GATE_CLOSED);
    disk_controller.shift_register = 0xA5;
    disk_controller.bit_counter = 8;
    disk_controller.ring_position = 10;
    EXPECT_EQ(disk_port_in(2), 0x80);
    // These are the leading bits of 0xA5 = 10100101 read as numbers: 1, 10 and 101 give 0x01, 0x02
    // and 0x05, up to the whole byte.
    const uint8_t want[] = {0x01, 0x02, 0x05, 0x0A, 0x14, 0x29, 0x52, 0xA5};
    for (uint8_t w : want) EXPECT_EQ(disk_port_in(1), w);
    // The eighth read took ring byte 10, which is 10 * 7 = 70, and moved the ring on by one.
    EXPECT_EQ(disk_controller.shift_register, image_byte(0, 10));
    EXPECT_EQ(disk_controller.ring_position, 11);
    EXPECT_EQ(disk_controller.status & 0x80, 0) << "the next byte needs a new poll";
    // Without a poll a read moves nothing.
    EXPECT_EQ(disk_port_in(1), image_byte(0, 10) >> 8);
    EXPECT_EQ(disk_controller.bit_counter, 8);
    EXPECT_EQ(read_byte(), image_byte(0, 10));
    EXPECT_EQ(read_byte(), image_byte(0, 11));
}

TEST_F(Disk, StatusAndWriteProtectPorts) {
    disk_controller.status = 0x00;
    EXPECT_EQ(disk_port_in(2), 0x00) << "no drive: status as it was";
    EXPECT_EQ(disk_port_in(3), 0xFF);
    mount_test_image();
    disk_port_out(SELECT0 | GATE_CLOSED);
    EXPECT_EQ(disk_port_in(2), 0x80);
    EXPECT_EQ(disk_port_in(3), 0x00);
    for (int offset : {0, 4, 9, 15}) EXPECT_EQ(disk_port_in(offset), 0xFF) << offset;
    // The running test program cannot be opened for writing, even by root.
    ASSERT_EQ(disk_mount(0, "/proc/self/exe"), 0);
    EXPECT_EQ(disk_port_in(3), 0x80);
    // Deselecting and selecting again loads track 0 of the newly mounted file.
    disk_port_out(0x00);
    disk_port_out(SELECT0 | GATE_CLOSED);
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7F
    // escape.
    EXPECT_EQ(std::memcmp(disk_controller.track_buffer,
                          "\x7F"
                          "ELF",
                          4),
              0);
    disk_port_out(0x80 | GATE_CLOSED); // drive 1: never has an image
    EXPECT_EQ(disk_controller.selected_drive, 1);
    EXPECT_EQ(disk_port_in(3), 0x80);
    EXPECT_EQ(disk_controller.track_buffer[0], 0);
}

TEST_F(Disk, DeselectIgnoresPhaseDataAndGate) {
    mount_test_image();
    disk_port_out(SELECT0 | GATE_CLOSED | 0x1);
    // With drive 0 selected this write would step in and open the gate. Without a drive only the
    // latch value is remembered.
    disk_port_out(0x2 | DATA); // neither select bit: gate "open", phase 1
    EXPECT_EQ(disk_controller.selected_drive, -1);
    EXPECT_EQ(disk_controller.head_position[0], 0);
    EXPECT_EQ(disk_controller.written_count, 0);
    EXPECT_EQ(disk_controller.previous_latch, 0x2 | DATA);
    EXPECT_EQ(disk_port_in(3), 0xFF);
}

TEST_F(Disk, WriteDataAssemblyAndGateWritesAtHeadTimes1240PlusStart) {
    struct Case {
        bool toggle_on_clock; // toggle on the first (clock) half of each bit
        bool toggle_on_data;  // toggle on the second (data) half
        uint8_t byte;
    };
    const Case cases[] = {
        {true, true, 0xFF}, {true, false, 0x00}, {false, true, 0xFF}, {false, false, 0x00}};
    for (const Case &c : cases) {
        mount_test_image();
        disk_port_out(SELECT0 | GATE_CLOSED | 0x1);
        // At an odd position the buffer still holds track 0, yet the store goes by head position:
        // 1 * 1240 + 5 = 1245 in the file.
        disk_port_out(SELECT0 | GATE_CLOSED | 0x2); // position 1: odd, no load
        for (int i = 0; i < 5; i++) read_byte();    // ring position 5
        uint8_t latch = SELECT0 | 0x2;
        // Opening the gate notes the current ring position as the start of the span to be stored.
        disk_port_out(latch); // gate opens
        EXPECT_EQ(disk_controller.write_start, 5);
        for (int half = 0; half < 16; half++) {
            // A toggle in the clock half has no effect on the bit. Only a change between the clock
            // half and the data half makes a 1, so the second case gives 0x00.
            if (half % 2 == 0 ? c.toggle_on_clock : c.toggle_on_data) latch ^= DATA;
            disk_port_out(latch);
        }
        EXPECT_EQ(disk_controller.track_buffer[5], c.byte);
        EXPECT_EQ(disk_controller.written_count, 1);
        disk_port_out(latch | GATE_CLOSED);
        std::vector<uint8_t> image = file_read("disk.dsk");
        std::vector<uint8_t> want = test_image(40);
        want[1 * 1240 + 5] = c.byte;
        EXPECT_EQ(image, want) << int(c.byte);
        // Unmounts the image and clears the latch history before the next case writes the file
        // again.
        disk_power_on();
    }
}

TEST_F(Disk, GateClosingWithoutACompleteByteWritesNothing) {
    mount_test_image();
    disk_port_out(SELECT0 | GATE_CLOSED);
    uint8_t latch = SELECT0;
    disk_port_out(latch);
    // 15 halves make seven whole bits and one clock half, so the eighth bit is missing and no byte
    // is counted.
    for (int half = 0; half < 15; half++) disk_port_out(latch ^= DATA);
    disk_port_out(latch | GATE_CLOSED);
    EXPECT_EQ(file_read("disk.dsk"), test_image(40));
}

TEST_F(Disk, RoundTripThroughTheController) {
    mount_test_image();
    uint8_t latch = SELECT0 | GATE_CLOSED | 0x1;
    disk_port_out(latch);
    for (uint8_t p : {0x2, 0x4, 0x8, 0x1, 0x2, 0x4})
        disk_port_out(latch = SELECT0 | GATE_CLOSED | p);
    ASSERT_EQ(disk_controller.head_position[0], 6); // track 3
    ASSERT_TRUE(buffer_holds_track(3));
    for (int i = 0; i < 100; i++) read_byte(); // ring position 100
    // Clears just the gate bit. Phase and select stay as they were, so the head does not move and
    // the track is not loaded again.
    latch &= ~GATE_CLOSED;
    disk_port_out(latch);
    std::vector<uint8_t> written(300);
    for (size_t i = 0; i < written.size(); i++) {
        written[i] = static_cast<uint8_t>(i * 13 + 0x5A);
        write_byte(latch, written[i]);
    }
    disk_port_out(latch |= GATE_CLOSED);

    std::vector<uint8_t> want = test_image(40);
    // Position 6 times 1240 is 7440, the same as 3 * 2480, so the span begins 100 bytes into track
    // 3.
    std::copy(written.begin(), written.end(), want.begin() + 3 * DISK_TRACK_BYTES + 100);
    EXPECT_EQ(file_read("disk.dsk"), want);

    // Step out and back in: the track comes back from the image.
    disk_port_out(latch = SELECT0 | GATE_CLOSED | 0x2);
    disk_port_out(latch = SELECT0 | GATE_CLOSED | 0x1);
    disk_port_out(latch = SELECT0 | GATE_CLOSED | 0x2);
    disk_port_out(latch = SELECT0 | GATE_CLOSED | 0x4);
    ASSERT_EQ(disk_controller.head_position[0], 6);
    read_byte(); // delivers what the shift register held before the load
    // The load set the ring back to 0, so 100 untouched bytes come before the written ones.
    for (int i = 0; i < 100; i++) ASSERT_EQ(read_byte(), image_byte(3, i)) << i;
    for (size_t i = 0; i < written.size(); i++) ASSERT_EQ(read_byte(), written[i]) << i;
    EXPECT_EQ(read_byte(), image_byte(3, 400));
}

TEST_F(Disk, SpanWrappingPastTheRingEndIsStoredInRingOrder) {
    mount_test_image();
    uint8_t latch = SELECT0 | GATE_CLOSED;
    disk_port_out(latch);
    // The ring is longer than a track, so reading can go on past byte 2480 without a wrap.
    for (int i = 0; i < 3100; i++) read_byte();
    ASSERT_EQ(disk_controller.ring_position, 3100);
    latch &= ~GATE_CLOSED;
    disk_port_out(latch);
    std::vector<uint8_t> written(200);
    for (size_t i = 0; i < written.size(); i++) {
        written[i] = static_cast<uint8_t>(0xC3 ^ i);
        write_byte(latch, written[i]);
    }
    EXPECT_EQ(disk_controller.ring_position, (3100 + 200) % DISK_RING_BYTES);
    disk_port_out(latch | GATE_CLOSED);
    std::vector<uint8_t> want = test_image(40);
    // The span is stored in the order written, as one run from file byte 3100, which is byte 620
    // of track 1, although the ring position wraps on the way.
    std::copy(written.begin(), written.end(), want.begin() + 3100);
    EXPECT_EQ(file_read("disk.dsk"), want);
}

TEST_F(Disk, ChangingDriveWhileWritingDropsTheBytes) {
    mount_test_image();
    uint8_t latch = SELECT0;
    disk_port_out(SELECT0 | GATE_CLOSED);
    disk_port_out(latch);
    for (int i = 0; i < 4; i++) write_byte(latch, 0x77);
    // The new drive's track replaces the buffer, so the four bytes waiting there are forgotten and
    // must not end up in either image.
    disk_port_out(0x80); // drive 1 with the gate open: reload
    EXPECT_EQ(disk_controller.written_count, 0);
    disk_port_out(0x80 | GATE_CLOSED); // nothing complete to store
    EXPECT_EQ(file_read("disk.dsk"), test_image(40));
}

TEST_F(Disk, NoImageGivesZeroTrackAndDropsWrites) {
    std::memset(disk_controller.track_buffer, 0x99, DISK_RING_BYTES);
    disk_port_out(SELECT0 | GATE_CLOSED);
    EXPECT_EQ(disk_controller.track_buffer[0], 0);
    EXPECT_EQ(disk_controller.track_buffer[DISK_TRACK_BYTES - 1], 0);
    EXPECT_EQ(disk_controller.track_buffer[DISK_TRACK_BYTES], 0x99) << "ring tail is kept";
    uint8_t latch = SELECT0;
    disk_port_out(latch);
    // With the gate open the byte still enters the buffer; it is lost only when the gate closes
    // and there is no file to take it.
    write_byte(latch, 0x42);
    EXPECT_EQ(disk_controller.track_buffer[0], 0x42);
    disk_port_out(latch | GATE_CLOSED);
    EXPECT_EQ(disk_controller.track_buffer[0], 0) << "store without an image clears";
}

TEST_F(Disk, MountingCreatesMissingFileAndRefusesDirectories) {
    ASSERT_EQ(disk_mount(0, "new.dsk"), 0);
    EXPECT_TRUE(file_exists("new.dsk"));
    EXPECT_EQ(file_read("new.dsk").size(), 0u);
    EXPECT_EQ(disk_controller.write_protect[0], 0x00);

    // Written tracks extend the empty image.
    uint8_t latch = SELECT0 | GATE_CLOSED;
    disk_port_out(latch);
    latch &= ~GATE_CLOSED;
    disk_port_out(latch);
    write_byte(latch, 0xE5);
    write_byte(latch, 0x5E);
    disk_port_out(latch | GATE_CLOSED);
    // Only the written span is stored, not the whole track, so the empty file grows to two bytes.
    EXPECT_EQ(file_read("new.dsk"), (std::vector<uint8_t>{0xE5, 0x5E}));

    ASSERT_EQ(mkdir("folder.dsk", 0700), 0);
    // A failed mount also lets go of the image that was in the drive before. Drive numbers other
    // than 0 and 1 are refused as well.
    EXPECT_EQ(disk_mount(0, "folder.dsk"), 1);
    EXPECT_EQ(disk_controller.image[0], nullptr);
    EXPECT_EQ(disk_mount(0, "no/such/folder/x.dsk"), 1);
    EXPECT_EQ(disk_mount(2, "new.dsk"), 1);
}

// A read that ends early keeps the old bytes behind it, unlike a drive without an image, whose
// track is zeroed.
TEST_F(Disk, ShortImageKeepsBufferBeyondItsEnd) {
    file_write("short.dsk", std::vector<uint8_t>(1000, 0x31));
    ASSERT_EQ(disk_mount(0, "short.dsk"), 0);
    std::memset(disk_controller.track_buffer, 0xEE, DISK_RING_BYTES);
    disk_port_out(SELECT0 | GATE_CLOSED);
    EXPECT_EQ(disk_controller.track_buffer[999], 0x31);
    EXPECT_EQ(disk_controller.track_buffer[1000], 0xEE);
}

} // namespace

// The size decides first: 99200 is 40 * 2480, 99184 is 39 * 2480 + 2464 and 98560 is 40 * 2464,
// the last two also with one extra byte. For other sizes, such as 50000, the place of track 1's
// header decides, at 2470 or 2486.
TEST(DiskLayout, SizesAndTrackOneHeaderTellTheLayout) {
    // track 1's first header just after byte 2464, as a short-pitch image has it
    std::vector<uint8_t> short_pitch(2600, 0x80);
    const uint8_t header[] = {0x00, 0xFE, 0xE7, 0x18, 0xC3, 1, 0, 1};
    std::memcpy(short_pitch.data() + 2464 + 6, header, sizeof header);
    std::vector<uint8_t> drive_pitch(2600, 0x80);
    std::memcpy(drive_pitch.data() + 2480 + 6, header, sizeof header);
    const struct {
        long long size;
        const std::vector<uint8_t> *head;
        int track_bytes, last_track_bytes;
        bool fixed;
    } cases[] = {
        {99200, &short_pitch, 2480, 2480, false}, // whole tracks decide before content
        {99184, &drive_pitch, 2480, 2464, true},  {99185, &drive_pitch, 2480, 2464, true},
        {98560, &drive_pitch, 2464, 2464, true},  {98561, &drive_pitch, 2464, 2464, true},
        {50000, &short_pitch, 2464, 2464, true},  {50000, &drive_pitch, 2480, 2480, false},
        {0, &drive_pitch, 2480, 2480, false},
    };
    for (const auto &c : cases) {
        DiskLayout layout = disk_layout_detect(c.size, c.head->data(), c.head->size());
        EXPECT_EQ(layout.track_bytes, c.track_bytes) << c.size;
        EXPECT_EQ(layout.last_track_bytes, c.last_track_bytes) << c.size;
        EXPECT_EQ(layout.fixed, c.fixed) << c.size;
    }
    // No contents are passed, since this size settles the layout alone. Its last track ends at
    // byte 2463, and a place beyond the fixed tracks gives -1, while the drive layout goes on past
    // track 39.
    DiskLayout archive = disk_layout_detect(99185, nullptr, 0);
    EXPECT_EQ(disk_layout_file_offset(archive, 39, 2463), 39LL * 2480 + 2463);
    EXPECT_EQ(disk_layout_file_offset(archive, 39, 2464), -1);
    EXPECT_EQ(disk_layout_file_offset(archive, 40, 0), -1);
    EXPECT_EQ(disk_layout_file_offset(DISK_LAYOUT_DRIVE, 40, 100), 40LL * 2480 + 100);
}

TEST_F(Disk, ShortTracksLoadWithAZeroTailAndWritesKeepTheSize) {
    std::vector<uint8_t> image(98561);
    for (int t = 0; t < 40; t++)
        for (int i = 0; i < 2464; i++) image[t * 2464 + i] = image_byte(t, i);
    // One byte follows the 40 * 2464 track bytes. It belongs to no track and must survive the
    // write.
    image.back() = 0x1A;
    file_write("disk.dsk", image);
    ASSERT_EQ(disk_mount(0, "disk.dsk"), 0);
    disk_port_out(SELECT0 | GATE_CLOSED | 0x1);
    disk_port_out(SELECT0 | GATE_CLOSED | 0x2);
    disk_port_out(SELECT0 | GATE_CLOSED | 0x4); // position 2: track 1
    ASSERT_EQ(disk_controller.head_position[0], 2);
    // The file has 2464 bytes for the track, so the remaining 16 of the 2480 in the buffer are
    // zeroed, not left over from the track before.
    for (int i = 0; i < DISK_TRACK_BYTES; i++)
        ASSERT_EQ(disk_controller.track_buffer[i], i < 2464 ? image_byte(1, i) : 0) << i;

    // A span written from byte 2460 runs into the missing tail: only its
    // first four bytes have a place in the file.
    disk_controller.ring_position = 2460;
    uint8_t latch = SELECT0 | 0x4;
    disk_port_out(latch); // gate opens
    for (int i = 0; i < 10; i++) write_byte(latch, 0xA0 + i);
    disk_port_out(latch | GATE_CLOSED);
    std::vector<uint8_t> after = file_read("disk.dsk");
    ASSERT_EQ(after.size(), image.size());
    // The four bytes fill 4924 to 4927 and track 2 starts at 4928, so storing the other six would
    // overwrite its beginning.
    for (int i = 0; i < 4; i++) EXPECT_EQ(after[2464 + 2460 + i], 0xA0 + i);
    EXPECT_EQ(after[2 * 2464], image[2 * 2464]); // track 2 untouched
    EXPECT_EQ(after.back(), 0x1A);
}
