// The disk image file system: sectors as the track holds them, the map, the
// directory and files, against the layout the machine's DOS writes.
#include "media/vzdos_fs.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/test_random.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// The starting point of nearly every test: an image that vzdos_format has laid out, with no files
// and all its sectors holding 128 zero bytes.
VzdosImage blank() {
    VzdosImage image;
    vzdos_format(image);
    return image;
}

// Reads one sector through the code under test and checks the error code on the way. Where a
// caller expects an error, only that check counts and the returned bytes are to be ignored.
Bytes sector_of(const VzdosImage &image, int track, int sector, VzdosError expect = VZDOS_OK) {
    uint8_t data[VZDOS_SECTOR_BYTES];
    VzdosResult r = vzdos_sector_read(image, track, sector, data);
    EXPECT_EQ(r.error, expect) << "track " << track << " sector " << sector;
    return Bytes(data, data + VZDOS_SECTOR_BYTES);
}

// Where a sector's slot begins in a freshly formatted image. Sector s sits in slot 3 * s mod 16,
// so sector 15 is in slot 45 mod 16 = 13 and slot_offset(7, 15) is 7 * 2480 + 13 * 154 = 19362. It
// does not look at the headers, so it is wrong for a track with another interleave.
size_t slot_offset(int track, int sector) {
    return static_cast<size_t>(track) * VZDOS_TRACK_BYTES + (3 * sector) % 16 * VZDOS_SECTOR_SPAN;
}

// Test data in which misplaced bytes show. i * 7 alone would repeat after 256 bytes; adding i >> 8
// makes byte 256 differ from byte 0 by one. Neighbouring sectors of a file differ too, as 126 * 7
// is 114 modulo 256.
Bytes pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return b;
}

// A failed lookup is recorded but does not stop the test. The entry is zeroed first, so the
// caller's further checks then compare against zeros instead of stray memory.
VzdosEntry entry_named(const VzdosImage &image, const std::string &name) {
    VzdosEntry e{};
    VzdosResult r = vzdos_find(image, name, e);
    EXPECT_EQ(r.error, VZDOS_OK) << name << ": " << vzdos_result_text(r);
    return e;
}

// ASSERT_EQ returns from the function it stands in, which must be void. A failed put therefore
// marks the test as failed, but the calling test carries on with its next line.
void put(VzdosImage &image, uint8_t type, const std::string &name, uint16_t start, const Bytes &b) {
    VzdosResult r = vzdos_put(image, type, name, start, b.data(), b.size());
    ASSERT_EQ(r.error, VZDOS_OK) << name << ": " << vzdos_result_text(r);
}

TEST(VzdosSectors, FormatLaysOutEverySectorAsTheMachineDoes) {
    VzdosImage image = blank();
    // 40 tracks of 2480 bytes.
    ASSERT_EQ(image.bytes.size(), 99200u);
    // Track 5 sector 1 sits in slot 3, byte by byte.
    Bytes expected = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xFE, 0xE7, 0x18, 0xC3, 5,
                      1,    6,    0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xC3, 0x18, 0xE7, 0xFE};
    // The 24 bytes above are 6 gap bytes, the header mark and its three fields, 5 gap bytes and
    // the data mark. The remaining 130 are the 128 data bytes and the two-byte sum, which is also
    // 0 because the data is.
    expected.resize(VZDOS_SECTOR_SPAN, 0);
    size_t at = 5 * 2480 + 3 * 154;
    EXPECT_EQ(Bytes(image.bytes.begin() + at, image.bytes.begin() + at + 154), expected);
    // The standard order round the track, read from the headers.
    const int order[16] = {0, 11, 6, 1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5};
    // The first, a middle and the last track, so that a track number left out of the header or of
    // its checksum would show.
    for (int t : {0, 17, 39}) {
        for (int slot = 0; slot < 16; slot++) {
            // The track byte of the header: 6 gap bytes, a 0 and the four mark bytes come before
            // it, hence 11. The sector and the checksum, which is track plus sector, follow.
            size_t h = static_cast<size_t>(t) * 2480 + slot * 154 + 11;
            EXPECT_EQ(image.bytes[h], t);
            EXPECT_EQ(image.bytes[h + 1], order[slot]) << "slot " << slot;
            EXPECT_EQ(image.bytes[h + 2], (t + order[slot]) & 0xFF);
        }
        // The tail after the 16 sectors stays 0.
        for (size_t i = 2464; i < 2480; i++) EXPECT_EQ(image.bytes[t * 2480 + i], 0);
    }
    // The raw layout has been checked above; this shows that the reader finds all 640 sectors in
    // it.
    for (int t = 0; t < 40; t++)
        for (int s = 0; s < 16; s++) EXPECT_EQ(sector_of(image, t, s), Bytes(128, 0));
}

TEST(VzdosSectors, AWriteRewritesTheDataPartOneByteLater) {
    VzdosImage image = blank();
    Bytes data = pattern(128, 3);
    // A full copy, so that the loop below can prove that the write touched nothing outside its own
    // range.
    VzdosImage before = image;
    ASSERT_EQ(vzdos_sector_write(image, 7, 15, data.data()).error, VZDOS_OK);
    size_t h = slot_offset(7, 15) + 6; // the address mark
    unsigned sum = 0;
    for (uint8_t b : data) sum += b;
    // Six gap bytes here where formatting leaves five, which is what moves the data on by one. The
    // part is 6 + 5 + 128 + 2 = 141 bytes long and starts 14 bytes into the slot, so it ends at
    // 155, one byte into the next slot of 154.
    Bytes expected = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xC3, 0x18, 0xE7, 0xFE};
    expected.insert(expected.end(), data.begin(), data.end());
    // The sum is stored low byte first. 128 bytes of at most 255 add up to 32640 at most, so 16
    // bits hold it without wrapping.
    expected.push_back(sum & 0xFF);
    expected.push_back((sum >> 8) & 0xFF);
    EXPECT_EQ(Bytes(image.bytes.begin() + h + 8, image.bytes.begin() + h + 8 + 141), expected);
    // Everything else is as it was, the next sector's first gap byte aside.
    for (size_t i = 0; i < image.bytes.size(); i++) {
        if (i >= h + 8 && i < h + 8 + 141) continue;
        ASSERT_EQ(image.bytes[i], before.bytes[i]) << i;
    }
    EXPECT_EQ(sector_of(image, 7, 15), data);
    // The neighbour in the next slot (sector 10) still reads.
    EXPECT_EQ(sector_of(image, 7, 10), Bytes(128, 0));
    // Writing again lands in the same place.
    Bytes again = pattern(128, 9);
    // A write that measured from the old data mark instead of from the header could creep one byte
    // further each time.
    ASSERT_EQ(vzdos_sector_write(image, 7, 15, again.data()).error, VZDOS_OK);
    EXPECT_EQ(sector_of(image, 7, 15), again);
    EXPECT_EQ(image.bytes.size(), 99200u);
}

// A track written by hand: sectors at any place, with any spacing.
struct HandTrack {
    Bytes bytes = Bytes(2480, 0);
    // The checksum is stored as given, so a test can make it wrong on purpose. There is no
    // clipping here: at must leave room for all 8 bytes, that is, be at most 2472.
    void header(size_t at, int t, int s, int sum) {
        const uint8_t h[] = {0x00,
                             0xFE,
                             0xE7,
                             0x18,
                             0xC3,
                             static_cast<uint8_t>(t),
                             static_cast<uint8_t>(s),
                             static_cast<uint8_t>(sum)};
        std::memcpy(bytes.data() + at, h, sizeof h);
    }
    // What would run past the end of the track is left out.
    void data(size_t at, const Bytes &d, int sum) {
        Bytes part = {0x00, 0xC3, 0x18, 0xE7, 0xFE};
        // Byte by byte: GCC 12 misreads a vector insert here as an overread.
        for (uint8_t b : d) part.push_back(b);
        part.push_back(sum & 0xFF);
        part.push_back((sum >> 8) & 0xFF);
        // Clipping lets a case cut a sector off at the end of the track without writing outside
        // the vector.
        for (size_t i = 0; i < part.size() && at + i < bytes.size(); i++) bytes[at + i] = part[i];
    }
};

// The sum a correct data part carries, kept to the 16 bits that are stored.
int sum_of(const Bytes &d) {
    int s = 0;
    for (uint8_t b : d) s += b;
    return s & 0xFFFF;
}

TEST(VzdosSectors, SectorsAreFoundByTheirMarks) {
    struct Case {
        const char *what;
        int header_at;  // -1: no header
        int header_sum; // -1: the right one
        int data_gap;   // bytes between header and data mark; -1: no data mark
        int data_sum;   // -1: the right one
        VzdosError error;
    };
    // The two cases at the end of the track differ by one byte. With the header at 2331 the data
    // part starts at 2345 and its 135 bytes end exactly at 2480; one byte later the high byte of
    // the sum is cut off, and that counts as no data, not as a bad checksum. A bad header checksum
    // likewise means the sector is not found, since such a header is not believed.
    const Case cases[] = {
        {"as formatted", 100, -1, 5, -1, VZDOS_OK},
        {"as rewritten", 100, -1, 6, -1, VZDOS_OK},
        {"with stray bytes before the mark", 100, -1, 9, -1, VZDOS_OK},
        {"at the start of the track", 0, -1, 5, -1, VZDOS_OK},
        {"ending at the end of the track", 2480 - 8 - 6 - 135, -1, 6, -1, VZDOS_OK},
        {"running past the end of the track", 2480 - 8 - 6 - 134, -1, 6, -1, VZDOS_DATA_NOT_FOUND},
        {"with no header", -1, -1, 5, -1, VZDOS_SECTOR_NOT_FOUND},
        {"with a bad header checksum", 100, 0x55, 5, -1, VZDOS_SECTOR_NOT_FOUND},
        {"with no data mark", 100, -1, -1, -1, VZDOS_DATA_NOT_FOUND},
        {"with the data mark too far on", 100, -1, 40, -1, VZDOS_DATA_NOT_FOUND},
        {"with a bad data sum", 100, -1, 6, 0x1234, VZDOS_CHECKSUM},
    };
    Bytes d = pattern(128, 1);
    for (const Case &c : cases) {
        HandTrack track;
        // Decoys: the same sector number on another track, a header with the
        // bytes 0x80 of a gap around it, and junk in the tail.
        track.header(2000, 4, 9, 13);
        // Both decoys have correct checksums, 4 + 9 = 13 and 3 + 8 = 11, so a reader can turn them
        // down only by comparing both the track and the sector number.
        track.bytes[1999] = 0x80;
        track.header(1500, 3, 8, 11);
        // 12 is the right checksum for track 3 sector 9.
        if (c.header_at >= 0) track.header(c.header_at, 3, 9, c.header_sum < 0 ? 12 : c.header_sum);
        if (c.header_at >= 0 && c.data_gap >= 0) {
            // The gap starts right after the 8 header bytes, and the data part follows it. With a
            // header at 100 and a gap of 5, the data part begins at 113.
            std::memset(track.bytes.data() + c.header_at + 8, 0x80, c.data_gap);
            track.data(c.header_at + 8 + c.data_gap, d, c.data_sum < 0 ? sum_of(d) : c.data_sum);
        }
        VzdosImage image;
        // Tracks 0 to 2 are plain gap bytes without a header, and the hand-made track goes in as
        // track 3, the last. Nothing follows it, so a part that runs past its end has no bytes to
        // be completed from.
        image.bytes.assign(3 * 2480, 0x80);
        image.bytes.insert(image.bytes.end(), track.bytes.begin(), track.bytes.end());
        uint8_t out[128];
        VzdosResult r = vzdos_sector_read(image, 3, 9, out);
        EXPECT_EQ(r.error, c.error) << c.what;
        // A failure must name the place that was asked for, not that of a decoy met during the
        // search.
        if (r.error != VZDOS_OK) {
            EXPECT_EQ(r.track, 3) << c.what;
            EXPECT_EQ(r.sector, 9) << c.what;
        } else {
            EXPECT_EQ(Bytes(out, out + 128), d) << c.what;
        }
    }
}

TEST(VzdosSectors, EitherInterleaveReads) {
    // 0, 8, 1, 9, ... round the track.
    VzdosImage image = blank();
    // Only the numbers in the headers change; the slots stay where formatting put them. Even slots
    // take 0 to 7 and odd slots 8 to 15, so slot 3 becomes sector 8 + 1 = 9. The checksum has to
    // be redone with the number or the header would be rejected.
    for (int slot = 0; slot < 16; slot++) {
        int s = slot % 2 == 0 ? slot / 2 : 8 + slot / 2;
        size_t h = 2 * 2480 + slot * 154 + 11;
        image.bytes[h + 1] = static_cast<uint8_t>(s);
        image.bytes[h + 2] = static_cast<uint8_t>(2 + s);
    }
    // All 16 are written before the first is read back, so a write that damaged the sector in the
    // following slot would be caught below.
    for (int s = 0; s < 16; s++) {
        Bytes d = pattern(128, s);
        ASSERT_EQ(vzdos_sector_write(image, 2, s, d.data()).error, VZDOS_OK) << s;
    }
    for (int s = 0; s < 16; s++) EXPECT_EQ(sector_of(image, 2, s), pattern(128, s)) << s;
    EXPECT_EQ(image.bytes[2 * 2480 + 154 + 12], 8); // sector 8 in slot 1
}

TEST(VzdosSectors, ShortImagesAndOutOfRangePlaces) {
    VzdosImage image = blank();
    // 500 is three slots of 154 bytes and 38 bytes of the next. Slots 0 to 2 are whole, and slot
    // 4, which would begin at 616, is missing altogether.
    image.bytes.resize(2 * 2480 + 500); // track 2 cut in its fourth sector
    EXPECT_EQ(sector_of(image, 1, 5), Bytes(128, 0));
    EXPECT_EQ(sector_of(image, 2, 0), Bytes(128, 0)); // slot 0
    sector_of(image, 2, 12, VZDOS_SECTOR_NOT_FOUND);  // slot 4
    // A track the image is too short for and a number off the disk give the same error, so callers
    // have one case to handle.
    sector_of(image, 30, 0, VZDOS_SECTOR_NOT_FOUND);
    sector_of(image, 40, 0, VZDOS_SECTOR_NOT_FOUND);
    sector_of(image, -1, 0, VZDOS_SECTOR_NOT_FOUND);
    sector_of(image, 0, 16, VZDOS_SECTOR_NOT_FOUND);
    uint8_t d[128] = {};
    // Writing to a missing track is refused; it does not make the image longer, as the size check
    // after it shows.
    EXPECT_EQ(vzdos_sector_write(image, 39, 0, d).error, VZDOS_SECTOR_NOT_FOUND);
    EXPECT_EQ(image.bytes.size(), 2u * 2480 + 500);
}

TEST(VzdosMapBits, TwoBytesATrackFromTrackOne) {
    struct Case {
        int track, sector, byte, bit;
    };
    // The byte is (track - 1) * 2 + sector / 8 and the bit is sector mod 8. For track 20 sector 3
    // that is byte 38, bit 3; the last sector, track 39 sector 15, is byte 77, bit 7.
    const Case cases[] = {{1, 0, 0, 0}, {1, 7, 0, 7},  {1, 8, 1, 0},   {1, 15, 1, 7},
                          {2, 0, 2, 0}, {2, 10, 3, 2}, {20, 3, 38, 3}, {39, 15, 77, 7}};
    for (const Case &c : cases) {
        VzdosMap map{};
        vzdos_map_set(map, c.track, c.sector, true);
        // The whole map is compared, so a set that also touched a second bit would fail.
        for (int i = 0; i < 128; i++)
            EXPECT_EQ(map.bytes[i], i == c.byte ? 1 << c.bit : 0) << c.track << "/" << c.sector;
        EXPECT_TRUE(vzdos_map_used(map, c.track, c.sector));
        // 39 tracks of 16 sectors can hold files, 624 in all, and a set bit means used.
        EXPECT_EQ(vzdos_map_free_count(map), 623);
        vzdos_map_set(map, c.track, c.sector, false);
        EXPECT_FALSE(vzdos_map_used(map, c.track, c.sector));
        EXPECT_EQ(vzdos_map_free_count(map), 624);
    }
    // Track 0 and places off the disk have no bits.
    VzdosMap map{};
    // Without range checks these would land on real bytes: track 1 sector 16 works out as byte 2
    // bit 0, the bit of track 2 sector 0, and track 40 as byte 78, still inside the 128.
    vzdos_map_set(map, 0, 3, true);
    vzdos_map_set(map, 40, 0, true);
    vzdos_map_set(map, 1, 16, true);
    EXPECT_EQ(Bytes(map.bytes, map.bytes + 128), Bytes(128, 0));
}

TEST(VzdosFiles, PutWritesEntryChainAndMapAsTheDosDoes) {
    VzdosImage image = blank();
    Bytes program = pattern(300, 5); // three sectors: 126 + 126 + 48
    put(image, 'T', "game", 0x7AE9, program);
    // The entry, byte by byte, in slot 0.
    Bytes dir = sector_of(image, 0, 0);
    // Type, separator, the name in capitals padded to 8, first track and sector, then start and
    // end with the low byte first. The end is one past the last byte: 0x7AE9 + 300 = 0x7C15.
    Bytes entry = {'T', ':', 'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', 1, 0, 0xE9, 0x7A, 0x15, 0x7C};
    EXPECT_EQ(Bytes(dir.begin(), dir.begin() + 16), entry);
    EXPECT_EQ(Bytes(dir.begin() + 16, dir.end()), Bytes(112, 0));
    // Forward from track 1 sector 0, linked, the last ending 0, 0 and zero-filled.
    Bytes s0 = sector_of(image, 1, 0), s1 = sector_of(image, 1, 1), s2 = sector_of(image, 1, 2);
    EXPECT_EQ(Bytes(s0.begin(), s0.begin() + 126), Bytes(program.begin(), program.begin() + 126));
    // The last two bytes of a sector link to the next one, track first, which leaves 126 for the
    // file.
    EXPECT_EQ(s0[126], 1);
    EXPECT_EQ(s0[127], 1);
    EXPECT_EQ(s1[126], 1);
    EXPECT_EQ(s1[127], 2);
    EXPECT_EQ(Bytes(s2.begin(), s2.begin() + 48), Bytes(program.begin() + 252, program.end()));
    EXPECT_EQ(Bytes(s2.begin() + 48, s2.end()), Bytes(80, 0));
    Bytes map = sector_of(image, 0, 15);
    // Bits 0 to 2 for the three sectors. The directory and the map itself are on track 0, which
    // has no bits.
    EXPECT_EQ(map[0], 0x07);
    EXPECT_EQ(Bytes(map.begin() + 1, map.end()), Bytes(127, 0));

    // The next file follows on, across the end of track 1.
    Bytes code = pattern(126 * 14, 9); // 14 sectors: track 1 sectors 3-15, track 2 sector 0
    put(image, 'B', "CODE", 0x8000, code);
    VzdosEntry e = entry_named(image, "code");
    EXPECT_EQ(e.slot, 1);
    EXPECT_EQ(e.track, 1);
    EXPECT_EQ(e.sector, 3);
    EXPECT_EQ(e.start, 0x8000);
    EXPECT_EQ(e.end, 0x8000 + 126 * 14);
    Bytes last_of_track = sector_of(image, 1, 15);
    EXPECT_EQ(last_of_track[126], 2);
    EXPECT_EQ(last_of_track[127], 0);
    Bytes first_of_next = sector_of(image, 2, 0);
    EXPECT_EQ(first_of_next[126], 0); // exactly 14 full sectors: no fifteenth
    EXPECT_EQ(first_of_next[127], 0);
    map = sector_of(image, 0, 15);
    EXPECT_EQ(map[0], 0xFF);
    EXPECT_EQ(map[1], 0xFF);
    EXPECT_EQ(map[2], 0x01);

    // A data file records no addresses.
    put(image, 'D', "SCORES", 0x1234, {'1', ',', '2', '\r'});
    e = entry_named(image, "SCORES");
    EXPECT_EQ(e.type, 'D');
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.end, 0);
    EXPECT_EQ(e.track, 2);
    EXPECT_EQ(e.sector, 1);
    Bytes back;
    ASSERT_EQ(vzdos_file_read(image, e, back).error, VZDOS_OK);
    Bytes text = {'1', ',', '2', '\r'};
    // With no end address in the entry the exact length is lost, so reading gives back the whole
    // sector, zero fill included.
    text.resize(126, 0);
    EXPECT_EQ(back, text);
}

TEST(VzdosFiles, EraseMarksTheEntryFreesTheSectorsAndBothAreReused) {
    VzdosImage image = blank();
    // ONE takes sectors 0 and 1 of track 1 and TWO takes sector 2. Erasing ONE then leaves a hole
    // of two sectors in front of a live file.
    put(image, 'T', "ONE", 0x7AE9, pattern(200, 1));
    put(image, 'B', "TWO", 0x9000, pattern(100, 2));
    ASSERT_EQ(vzdos_erase(image, "one").error, VZDOS_OK);
    Bytes dir = sector_of(image, 0, 0);
    // Only the type changes; the rest of the entry stays.
    Bytes entry = {1, ':', 'O', 'N', 'E', ' ', ' ', ' ', ' ', ' ', 1, 0, 0xE9, 0x7A, 0xB1, 0x7B};
    EXPECT_EQ(Bytes(dir.begin(), dir.begin() + 16), entry);
    // The map goes from 0x07 to 0x04: TWO's bit must survive.
    EXPECT_EQ(sector_of(image, 0, 15)[0], 0x04);
    std::vector<VzdosEntry> list;
    ASSERT_EQ(vzdos_list(image, list).error, VZDOS_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(vzdos_entry_name(list[0]), "TWO");
    EXPECT_EQ(vzdos_erase(image, "ONE").error, VZDOS_FILE_NOT_FOUND);

    // The deleted slot and the freed sectors take the next file.
    put(image, 'T', "THREE", 0x7AE9, pattern(300, 3));
    VzdosEntry e = entry_named(image, "THREE");
    EXPECT_EQ(e.slot, 0);
    EXPECT_EQ(e.track, 1);
    EXPECT_EQ(e.sector, 0);
    EXPECT_EQ(sector_of(image, 1, 1)[127], 3); // 0, 1, then 3 past TWO's sector 2
    EXPECT_EQ(sector_of(image, 0, 15)[0], 0x0F);

    // Renaming keeps the slot, and the new name is checked without regard to case, as the refusal
    // of "three" below shows.
    ASSERT_EQ(vzdos_rename(image, "TWO", "2ND").error, VZDOS_OK);
    EXPECT_EQ(entry_named(image, "2ND").slot, 1);
    EXPECT_EQ(vzdos_rename(image, "2ND", "three").error, VZDOS_FILE_EXISTS);
    EXPECT_EQ(vzdos_rename(image, "NONE", "X").error, VZDOS_FILE_NOT_FOUND);
}

TEST(VzdosFiles, RefusalsLeaveTheImageUnchanged) {
    VzdosImage image = blank();
    put(image, 'T', "HERE", 0x7AE9, pattern(10, 1));
    Bytes small = pattern(10, 2);
    struct Case {
        const char *what;
        uint8_t type;
        const char *name;
        uint16_t start;
        size_t size;
        VzdosError error;
    };
    // For the address limit, 0xFFF0 + 16 is 0x10000, an end that the entry's two bytes cannot
    // hold. The last case is one byte more than all 624 sectors take at 126 bytes each.
    const Case cases[] = {
        {"a name that exists", 'T', "HERE", 0x7AE9, 10, VZDOS_FILE_EXISTS},
        {"in lower case and as another type", 'B', "here", 0x8000, 10, VZDOS_FILE_EXISTS},
        {"an empty name", 'T', "", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"nine characters", 'T', "ABCDEFGHI", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"a quote", 'T', "A\"B", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"blanks only", 'T', "   ", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"a control character", 'T', "A\x01", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"a character past 0x5F", 'T', "A{", 0x7AE9, 10, VZDOS_BAD_NAME},
        {"an unknown type", 'X', "NEW", 0x7AE9, 10, VZDOS_BAD_ENTRY},
        {"bytes past 0xFFFF", 'B', "NEW", 0xFFF0, 16, VZDOS_TOO_LARGE},
        {"more than the disk holds", 'D', "NEW", 0, 624 * 126 + 1, VZDOS_TOO_LARGE},
    };
    // Backs the cases with more than 10 bytes, so that vzdos_put is not given a size larger than
    // the buffer behind it.
    Bytes big(624 * 126 + 1, 'x');
    for (const Case &c : cases) {
        // Taken anew for each case, so a refusal that changed the image is blamed on the right
        // one.
        VzdosImage before = image;
        const uint8_t *bytes = c.size > small.size() ? big.data() : small.data();
        VzdosResult r = vzdos_put(image, c.type, c.name, c.start, bytes, c.size);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(image.bytes, before.bytes) << c.what;
    }
    // Names are padded: "AB" and "AB " are one name.
    EXPECT_EQ(vzdos_put(image, 'T', "HERE ", 0, small.data(), 1).error, VZDOS_FILE_EXISTS);
    // Names hold what the machine can show, ':' and blanks within included.
    put(image, 'T', "A:B C", 0x7AE9, small);
    // HERE has slot 0, so slot 1 shows that none of the refused puts used up an entry.
    EXPECT_EQ(entry_named(image, "a:b c").slot, 1);
}

TEST(VzdosFiles, AFullDiskOrDirectoryRefusesWithNothingWritten) {
    VzdosImage image = blank();
    // 623 sectors, then one left: a 127-byte file needs two.
    put(image, 'D', "BIG", 0, pattern(623 * 126, 4));
    // Refusal must come before the first write: a file written as far as the space went would
    // leave a used sector or an entry behind.
    VzdosImage before = image;
    Bytes two = pattern(127, 5);
    EXPECT_EQ(vzdos_put(image, 'T', "MORE", 0x7AE9, two.data(), two.size()).error, VZDOS_DISK_FULL);
    EXPECT_EQ(image.bytes, before.bytes);
    // Exactly one sector's worth fits where 127 bytes did not, and it takes the very last sector
    // of the disk.
    put(image, 'T', "LAST", 0x7AE9, pattern(126, 6));
    VzdosEntry e = entry_named(image, "LAST");
    EXPECT_EQ(e.track, 39);
    EXPECT_EQ(e.sector, 15);
    EXPECT_EQ(sector_of(image, 0, 15)[77], 0xFF);
    Bytes one = {1};
    EXPECT_EQ(vzdos_put(image, 'T', "NOROOM", 0x7AE9, one.data(), 1).error, VZDOS_DISK_FULL);

    // 120 entries fill the directory (entries of no length still take a sector).
    VzdosImage many = blank();
    // An entry is 16 bytes, so a directory sector holds 8, and the 15 sectors before the map in
    // sector 15 hold 120. The files take only 120 of the 624 sectors, so what runs out is the
    // directory and not the disk.
    for (int i = 0; i < 120; i++) {
        std::string name(1, 'F');
        name += std::to_string(i); // appended: GCC 12 misreads "F" + string as overlapping
        put(many, 'D', name, 0, {'1', '\r'});
    }
    std::vector<VzdosEntry> list;
    ASSERT_EQ(vzdos_list(many, list).error, VZDOS_OK);
    EXPECT_EQ(list.size(), 120u);
    EXPECT_EQ(vzdos_entry_name(list[119]), "F119");
    VzdosImage full = many;
    EXPECT_EQ(vzdos_put(many, 'D', "F120", 0, one.data(), 1).error, VZDOS_DIRECTORY_FULL);
    EXPECT_EQ(many.bytes, full.bytes);
}

TEST(VzdosFiles, ANewFileNeverLandsOnALiveOneWhereTheMapIsWrong) {
    VzdosImage image = blank();
    put(image, 'T', "LIVE", 0x7AE9, pattern(200, 1)); // track 1 sectors 0, 1
    // An all-zero map claims that the whole disk is free. The put that follows has to learn from
    // the chains of the existing files that sectors 0 and 1 are taken.
    uint8_t no_bits[128] = {};
    ASSERT_EQ(vzdos_sector_write(image, 0, 15, no_bits).error, VZDOS_OK);
    put(image, 'T', "NEW", 0x7AE9, pattern(10, 2));
    VzdosEntry e = entry_named(image, "NEW");
    EXPECT_EQ(e.track, 1);
    EXPECT_EQ(e.sector, 2);
    Bytes live;
    // Landing in sector 2 is not enough; the old file's contents must also have come through
    // unchanged.
    ASSERT_EQ(vzdos_file_read(image, entry_named(image, "LIVE"), live).error, VZDOS_OK);
    EXPECT_EQ(live, pattern(200, 1));
}

TEST(VzdosFiles, RoundTripsOfEverySizeAndType) {
    VzdosImage image = blank();
    TestRandom random{2424};
    struct Made {
        std::string name;
        uint8_t type;
        uint16_t start;
        Bytes bytes;
    };
    std::vector<Made> made;
    // Sizes on both sides of a full sector, 125 to 127, and of two, 252 and 253, besides nothing,
    // one byte and longer chains. Each type takes 51 sectors and three types 153, so the disk does
    // not fill up.
    const size_t sizes[] = {0, 1, 125, 126, 127, 252, 253, 1000, 4000};
    for (size_t size : sizes) {
        for (uint8_t type : {'T', 'B', 'D'}) {
            Made m;
            m.name = std::string(1, static_cast<char>(type));
            m.name += std::to_string(size);
            m.type = type;
            // The largest start and size together stay below 0xA000, clear of the 0xFFFF limit.
            m.start = type == 'T' ? 0x7AE9 : static_cast<uint16_t>(0x8000 + random(0x1000));
            m.bytes.resize(size);
            // Data files are text: the first 0 ends them.
            for (uint8_t &b : m.bytes)
                b = static_cast<uint8_t>(type == 'D' ? 1 + random(255) : random(256));
            put(image, m.type, m.name, m.start, m.bytes);
            made.push_back(m);
        }
    }
    std::vector<VzdosEntry> list;
    ASSERT_EQ(vzdos_list(image, list).error, VZDOS_OK);
    ASSERT_EQ(list.size(), made.size());
    int sectors = 0;
    // Nothing has been erased, so the slots were filled in order and the listing matches the order
    // of creation.
    for (size_t i = 0; i < made.size(); i++) {
        const Made &m = made[i];
        EXPECT_EQ(vzdos_entry_name(list[i]), m.name);
        Bytes back;
        VzdosResult r = vzdos_file_read(image, list[i], back);
        ASSERT_EQ(r.error, VZDOS_OK) << m.name << ": " << vzdos_result_text(r);
        // Rounds up to whole sectors: 127 bytes need (127 + 125) / 126 = 2. An empty file still
        // takes one.
        size_t needed = m.bytes.empty() ? 1 : (m.bytes.size() + 125) / 126;
        sectors += static_cast<int>(needed);
        if (m.type == 'D') {
            // Data files come back as whole sectors, so the tail is checked to be zeros. The other
            // types are cut to length by their end address.
            ASSERT_EQ(back.size(), needed * 126) << m.name;
            EXPECT_EQ(Bytes(back.begin(), back.begin() + m.bytes.size()), m.bytes) << m.name;
            EXPECT_EQ(Bytes(back.begin() + m.bytes.size(), back.end()),
                      Bytes(back.size() - m.bytes.size(), 0));
        } else {
            EXPECT_EQ(back, m.bytes) << m.name;
            EXPECT_EQ(list[i].start, m.start);
            EXPECT_EQ(list[i].end, m.start + m.bytes.size());
        }
    }
    VzdosMap map;
    ASSERT_EQ(vzdos_map_read(image, map).error, VZDOS_OK);
    // Ties the map to the sizes: a sector marked twice, leaked or left unmarked would make the two
    // counts differ.
    EXPECT_EQ(vzdos_map_free_count(map), 624 - sectors);
}

// Writes a link into a file's sector.
void relink(VzdosImage &image, int track, int sector, int to_track, int to_sector) {
    Bytes d = sector_of(image, track, sector);
    d[126] = static_cast<uint8_t>(to_track);
    d[127] = static_cast<uint8_t>(to_sector);
    ASSERT_EQ(vzdos_sector_write(image, track, sector, d.data()).error, VZDOS_OK);
}

TEST(VzdosFiles, DamagedChainsAndEntriesAreReportedNotFollowed) {
    struct Case {
        const char *what;
        int track, sector, to_track, to_sector; // the link to change
        uint8_t type;
        VzdosError error;
        int at_track, at_sector;
    };
    // FILE takes track 1 sectors 0-3 (400 bytes).
    const Case cases[] = {
        {"a loop back to the start", 1, 3, 1, 0, 'D', VZDOS_BAD_LINK, 1, 3},
        {"a sector linked to itself", 1, 1, 1, 1, 'T', VZDOS_BAD_LINK, 1, 1},
        {"a link to track 0", 1, 0, 0, 5, 'T', VZDOS_BAD_LINK, 1, 0},
        {"a link past track 39", 1, 0, 40, 0, 'T', VZDOS_BAD_LINK, 1, 0},
        {"a link to sector 16", 1, 2, 1, 16, 'B', VZDOS_BAD_LINK, 1, 2},
        {"an end before the length", 1, 1, 0, 0, 'T', VZDOS_SHORT_FILE, 1, 1},
        {"a link to an unformatted sector", 1, 0, 39, 3, 'T', VZDOS_SECTOR_NOT_FOUND, 39, 3},
    };
    for (const Case &c : cases) {
        VzdosImage image = blank();
        put(image, c.type, "FILE", 0x8000, pattern(400, 7));
        // Track 39 unformatted for the last case.
        std::memset(image.bytes.data() + 39 * 2480, 0xE5, 2480);
        relink(image, c.track, c.sector, c.to_track, c.to_sector);
        Bytes back;
        VzdosResult r = vzdos_file_read(image, entry_named(image, "FILE"), back);
        EXPECT_EQ(r.error, c.error) << c.what << ": " << vzdos_result_text(r);
        EXPECT_EQ(r.track, c.at_track) << c.what;
        EXPECT_EQ(r.sector, c.at_sector) << c.what;
        // Erasing and putting still work, and never follow the loop for ever.
        Bytes ten(10, 1);
        // Finding free sectors and freeing the old ones both have to cope with the damaged chain,
        // so they must succeed here and not pass the read error on.
        EXPECT_EQ(vzdos_put(image, 'T', "OTHER", 0x7AE9, ten.data(), ten.size()).error, VZDOS_OK)
            << c.what;
        EXPECT_EQ(vzdos_erase(image, "FILE").error, VZDOS_OK) << c.what;
    }
    VzdosImage image = blank();
    put(image, 'T', "FILE", 0x8000, pattern(10, 7));
    VzdosEntry e = entry_named(image, "FILE");
    Bytes back;
    // An end below the start of 0x8000 would give a negative length.
    e.end = 0x7000;
    EXPECT_EQ(vzdos_file_read(image, e, back).error, VZDOS_BAD_ENTRY);
    e.type = 0xC1; // a title entry
    EXPECT_EQ(vzdos_file_read(image, e, back).error, VZDOS_BAD_ENTRY);
}

TEST(VzdosDirectory, ListingStopsAtTheFirstNeverUsedSlotAndShowsTitles) {
    VzdosImage image = blank();
    Bytes dir(128, 0);
    const uint8_t title[16] = {0xD4, 0xC9, 0xD4, 0xCC, 0xC5, 0xA0, 0xA0, 0xA0,
                               0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0};
    std::memcpy(dir.data(), title, 16);
    // Slot 1: the first byte alone marks it as deleted, so the listing goes on past it, unlike a
    // slot whose first byte is 0.
    dir[16] = 0x01; // deleted
    // Slot 2 has ';' where vzdos_put writes ':'. It must still be listed and found by name.
    std::memcpy(dir.data() + 32, "T;GAME    \x01\x00\xE9\x7A\xF0\x7A", 16);
    // After a never-used slot nothing more counts.
    std::memcpy(dir.data() + 64, "T:GHOST   \x01\x00\xE9\x7A\xF0\x7A", 16);
    // Slot 3 stays all zero and ends the listing, so GHOST in slot 4 must not be seen.
    ASSERT_EQ(vzdos_sector_write(image, 0, 0, dir.data()).error, VZDOS_OK);
    std::vector<VzdosEntry> list;
    ASSERT_EQ(vzdos_list(image, list).error, VZDOS_OK);
    // The title and GAME. A title counts as an entry although its first byte is none of the file
    // types.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].type, 0xD4);
    EXPECT_EQ(list[0].separator, 0xC9);
    EXPECT_EQ(list[0].slot, 0);
    EXPECT_EQ(vzdos_entry_name(list[1]), "GAME");
    EXPECT_EQ(list[1].slot, 2);
    VzdosEntry e;
    EXPECT_EQ(vzdos_find(image, "GHOST", e).error, VZDOS_FILE_NOT_FOUND);
    // The new entry goes into the deleted slot.
    put(image, 'B', "NEW", 0x9000, {1, 2, 3});
    EXPECT_EQ(entry_named(image, "NEW").slot, 1);
    // Erasing keeps every byte of the entry but the first, as stored.
    ASSERT_EQ(vzdos_erase(image, "GAME").error, VZDOS_OK);
    // The stored ';' must survive, so erasing may not rebuild the entry from its parts with a ':'.
    Bytes after = sector_of(image, 0, 0);
    EXPECT_EQ(
        Bytes(after.begin() + 32, after.begin() + 48),
        (Bytes{1, ';', 'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', 1, 0, 0xE9, 0x7A, 0xF0, 0x7A}));
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 16), Bytes(title, title + 16));

    // A directory sector that cannot be read is an error, not an empty disk.
    image.bytes[slot_offset(0, 3) + 30] ^= 0xFF;
    // The flipped byte lies in the data of sector 3, which holds slots 24 to 31. The error is
    // expected although the listing itself would end at slot 3, in sector 0.
    VzdosResult r = vzdos_list(image, list);
    EXPECT_EQ(r.error, VZDOS_CHECKSUM);
    EXPECT_EQ(vzdos_result_text(r), "track 0 sector 3: data checksum does not match");
}

// TestRandom gives at most 16 bits at a time.
size_t random_below(TestRandom &random, size_t range) {
    return (static_cast<size_t>(random(65536)) << 16 | random(65536)) % range;
}

TEST(VzdosImages, GarbageNeverCrashesOrRunsOn) {
    // Random images, and a good one with random bytes changed: every call
    // ends with an answer (the sanitizers watch the reads).
    TestRandom random{99};
    VzdosImage good = blank();
    put(good, 'T', "A", 0x7AE9, pattern(3000, 1));
    put(good, 'D', "B", 0, pattern(500, 2));
    // Even rounds use pure noise, a quarter or more of it 0x80 so that it resembles gaps. Odd
    // rounds damage a good image in up to 200 places and cut it short, which keeps enough
    // structure to get further into the chains.
    for (int round = 0; round < 40; round++) {
        VzdosImage image;
        if (round % 2 == 0) {
            image.bytes.resize(random_below(random, VZDOS_IMAGE_MAX_BYTES + 1));
            for (uint8_t &b : image.bytes)
                b = static_cast<uint8_t>(random(4) == 0 ? 0x80 : random(256));
        } else {
            image = good;
            for (int i = 0; i < 200; i++)
                image.bytes[random_below(random, image.bytes.size())] =
                    static_cast<uint8_t>(random(256));
            // The + 1 lets the image keep its full length as well as shrink to nothing.
            image.bytes.resize(random_below(random, image.bytes.size() + 1));
        }
        std::vector<VzdosEntry> list;
        if (vzdos_list(image, list).error == VZDOS_OK) {
            for (const VzdosEntry &e : list) {
                Bytes back;
                vzdos_file_read(image, e, back);
                // No file can hold more than each of the 624 sectors once, so a longer result
                // means a chain was walked in circles.
                EXPECT_LE(back.size(), 624u * 126);
            }
        }
        Bytes b = pattern(700, round);
        // Whether these two succeed depends on the damage, so their results are not checked. They
        // must only return and leave the image within its size limit.
        vzdos_put(image, 'T', "NEW", 0x7AE9, b.data(), b.size());
        vzdos_erase(image, "A");
        EXPECT_LE(image.bytes.size(), static_cast<size_t>(VZDOS_IMAGE_MAX_BYTES));
    }
}

// The test uses bare file names and counts what "." holds, so it depends on running in an empty
// folder of its own.
class VzdosImageFiles : public ScratchDir {};

TEST_F(VzdosImageFiles, SavedThroughATemporaryFileAndLoadedWithChecks) {
    VzdosImage image = blank();
    put(image, 'T', "P", 0x7AE9, pattern(50, 1));
    std::string message;
    ASSERT_TRUE(vzdos_image_save("disk.dsk", image, message)) << message;
    VzdosImage back;
    ASSERT_TRUE(vzdos_image_load("disk.dsk", back, message)) << message;
    EXPECT_EQ(back.bytes, image.bytes);
    // Nothing else is left in the folder.
    int files = 0;
    // One file means that the temporary one was renamed or removed after the save.
    for (const auto &f : std::filesystem::directory_iterator(".")) files += f.exists() ? 1 : 0;
    EXPECT_EQ(files, 1);

    struct Case {
        const char *what;
        long long size;
        const char *message;
    };
    // 2479 is one byte short of a track. The huge size is 2 to the power of 32, which would be 0
    // in 32 bits and so be taken for an empty file if the size were narrowed before the check.
    const Case cases[] = {
        {"empty", 0, "0 bytes, shorter than one track (2480 bytes): not a formatted disk"},
        {"short", 2479, "2479 bytes, shorter than one track (2480 bytes): not a formatted disk"},
        {"huge", 1LL << 32, "larger than 102372 bytes: not a disk image"},
    };
    for (const Case &c : cases) {
        // A sparse file has the size without the contents, so the huge case does not need 4 GiB
        // written.
        file_make_sparse("bad.dsk", {}, c.size);
        EXPECT_FALSE(vzdos_image_load("bad.dsk", back, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_FALSE(vzdos_image_load("missing.dsk", back, message));
    EXPECT_EQ(message, "cannot be opened");
    // A folder must be refused too. Only the failure is checked, not the wording.
    EXPECT_FALSE(vzdos_image_load(".", back, message));
    // Saving into a folder that does not exist fails and must not create it.
    EXPECT_FALSE(vzdos_image_save("nowhere/disk.dsk", image, message));
    EXPECT_FALSE(file_exists("nowhere"));
}

} // namespace
