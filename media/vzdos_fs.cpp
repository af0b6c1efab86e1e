// The file system of VZ disk images. Every read is bounded by the image's
// bytes and every chain walk by a bitmap of the sectors already visited, so
// no image, however damaged, makes a walk run on or read past a buffer.
#include "media/vzdos_fs.h"

#include "media/output_file.h"

#include "media/media_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint8_t ADDRESS_MARK[] = {0x00, 0xFE, 0xE7, 0x18, 0xC3};
const uint8_t DATA_MARK[] = {0x00, 0xC3, 0x18, 0xE7, 0xFE};
// Both mark arrays must keep this length, as comparing and copying use it for either one.
constexpr int MARK_BYTES = 5;
constexpr uint8_t GAP = 0x80;
constexpr int LEADING_GAP = 6;
constexpr int FORMAT_GAP = 5;  // between header and data mark after a format
constexpr int REWRITE_GAP = 6; // and after a sector's data is written
// The mark, then the track, the sector and their 8-bit sum.
constexpr int HEADER_BYTES = MARK_BYTES + 3;
// How far past its header a sector's data mark is looked for: both spacings
// and a few stray bytes, never into the next sector's header.
constexpr int DATA_MARK_WINDOW = 16;
// 6 + 5 + 128 + 2 = 141 bytes, one more than the same part after a format.
constexpr int WRITTEN_DATA_PART = REWRITE_GAP + MARK_BYTES + VZDOS_SECTOR_BYTES + 2;

// Holds the directory and the sector map, so files start at track 1.
constexpr int DIRECTORY_TRACK = 0;
// The last part of a sector is the link to the next one: its track, then its sector. Two zeros end
// the file.
constexpr int LINK_TRACK = VZDOS_DATA_BYTES;
constexpr int LINK_SECTOR = VZDOS_DATA_BYTES + 1;

VzdosResult ok() {
    return {VZDOS_OK, -1, -1};
}

// A track of -1 means that the fault has no place on the disk; vzdos_result_text then leaves the
// place out.
VzdosResult fail(VzdosError error, int track = -1, int sector = -1) {
    return {error, track, sector};
}

// A track's byte; tracks past the end of a short image read as zeros.
uint8_t track_byte(const VzdosImage &image, int track, int offset) {
    // Only the end of the image is checked here. An offset past the track's end would read the
    // next track, so vzdos_sector_read checks separately that the data lies within its track.
    size_t at = static_cast<size_t>(track) * VZDOS_TRACK_BYTES + offset;
    return at < image.bytes.size() ? image.bytes[at] : 0;
}

bool mark_at(const VzdosImage &image, int track, int offset, const uint8_t *mark) {
    for (int i = 0; i < MARK_BYTES; i++)
        if (track_byte(image, track, offset + i) != mark[i]) return false;
    return true;
}

// Covers all 128 bytes, the link included. The largest sum is 128 * 255 = 32,640, so 16 bits hold
// it.
uint16_t data_sum(const uint8_t *data) {
    unsigned sum = 0;
    for (int i = 0; i < VZDOS_SECTOR_BYTES; i++) sum += data[i];
    return static_cast<uint16_t>(sum);
}

// The offset of the sector's header (its address mark) in the track, or -1.
// A header whose checksum fails is passed over, as a bad one.
int header_find(const VzdosImage &image, int track, int sector, bool &bad_header) {
    bad_header = false;
    // Tries each byte offset, so neither the order of the sectors nor the width of the gaps
    // matters. The first header with the right track, sector and sum wins.
    for (int at = 0; at + HEADER_BYTES <= VZDOS_TRACK_BYTES; at++) {
        if (!mark_at(image, track, at, ADDRESS_MARK)) continue;
        uint8_t t = track_byte(image, track, at + MARK_BYTES);
        uint8_t s = track_byte(image, track, at + MARK_BYTES + 1);
        uint8_t sum = track_byte(image, track, at + MARK_BYTES + 2);
        if (t != track || s != sector) continue;
        if (static_cast<uint8_t>(t + s) != sum) {
            bad_header = true;
            continue;
        }
        return at;
    }
    return -1;
}

bool place_valid(int track, int sector) {
    return track >= 0 && track < VZDOS_TRACKS && sector >= 0 && sector < VZDOS_SECTORS;
}

// Leaves out track 0, which keeps file chains off the directory and the map and keeps the link 0,
// 0 free as the end sign.
bool file_place_valid(int track, int sector) {
    return track >= 1 && track < VZDOS_TRACKS && sector >= 0 && sector < VZDOS_SECTORS;
}

// Numbers the sectors without holes, for the visited and used tables. vzdos_put gets the track and
// sector back by division and remainder.
int place_index(int track, int sector) {
    return track * VZDOS_SECTORS + sector;
}

uint16_t word_at(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads the 16 bytes of a slot: type, separator, eight name bytes, first track and sector, then
// start and end with the low byte first. The slot number is not on the disk; it comes from the
// position and tells entry_store where to write.
VzdosEntry entry_parse(const uint8_t *p, int slot) {
    VzdosEntry e;
    e.slot = slot;
    e.type = p[0];
    e.separator = p[1];
    std::memcpy(e.name, p + 2, VZDOS_NAME_BYTES);
    e.track = p[10];
    e.sector = p[11];
    e.start = word_at(p + 12);
    e.end = word_at(p + 14);
    return e;
}

// The exact reverse of entry_parse; a change to one layout needs the same change in the other.
void entry_build(const VzdosEntry &e, uint8_t *p) {
    p[0] = e.type;
    p[1] = e.separator;
    std::memcpy(p + 2, e.name, VZDOS_NAME_BYTES);
    p[10] = e.track;
    p[11] = e.sector;
    p[12] = static_cast<uint8_t>(e.start);
    p[13] = static_cast<uint8_t>(e.start >> 8);
    p[14] = static_cast<uint8_t>(e.end);
    p[15] = static_cast<uint8_t>(e.end >> 8);
}

// The types whose track and sector are followed as a chain. An entry of another type is still
// listed, but its place is not trusted to lead to sectors.
bool is_file_type(uint8_t type) {
    return type == VZDOS_TYPE_BASIC || type == VZDOS_TYPE_BINARY || type == VZDOS_TYPE_DATA;
}

// Rewrites one 16-byte directory slot.
VzdosResult entry_store(VzdosImage &image, const VzdosEntry &entry) {
    // With eight entries to a sector, slot 10 is entry 2 of sector 1, at byte 32.
    int sector = entry.slot / (VZDOS_SECTOR_BYTES / VZDOS_ENTRY_BYTES);
    uint8_t data[VZDOS_SECTOR_BYTES];
    // The sector is read first because the other seven entries in it must be written back
    // unchanged.
    VzdosResult r = vzdos_sector_read(image, DIRECTORY_TRACK, sector, data);
    if (r.error != VZDOS_OK) return r;
    entry_build(entry,
                data + entry.slot % (VZDOS_SECTOR_BYTES / VZDOS_ENTRY_BYTES) * VZDOS_ENTRY_BYTES);
    return vzdos_sector_write(image, DIRECTORY_TRACK, sector, data);
}

VzdosResult map_store(VzdosImage &image, const VzdosMap &map) {
    return vzdos_sector_write(image, DIRECTORY_TRACK, VZDOS_MAP_SECTOR, map.bytes);
}

// Follows a file's links from its first sector until a 0, 0 link, calling
// `each(track, sector, data)` for every sector. `each` returns false to stop
// early. Bad links, loops and sector errors end the walk with their error.
template <typename Each>
VzdosResult chain_walk(const VzdosImage &image, const VzdosEntry &entry, Each each) {
    // Each pass marks a new sector or ends the walk, so there are at most as many passes as
    // sectors.
    bool visited[VZDOS_TRACKS * VZDOS_SECTORS] = {};
    int track = entry.track;
    int sector = entry.sector;
    // Stays -1 for the first sector, whose place comes from the directory entry and not from
    // another sector's link.
    int from_track = -1;
    int from_sector = -1;
    for (;;) {
        // The fault is reported at the sector that holds the bad link.
        if (!file_place_valid(track, sector) || visited[place_index(track, sector)])
            return fail(VZDOS_BAD_LINK, from_track, from_sector);
        visited[place_index(track, sector)] = true;
        uint8_t data[VZDOS_SECTOR_BYTES];
        VzdosResult r = vzdos_sector_read(image, track, sector, data);
        if (r.error != VZDOS_OK) return r;
        // The callback runs before the link is looked at. The last sector is therefore delivered
        // too, and a caller that has enough is not troubled by a bad link after it.
        if (!each(track, sector, data)) return ok();
        if (data[LINK_TRACK] == 0 && data[LINK_SECTOR] == 0) return ok();
        from_track = track;
        from_sector = sector;
        track = data[LINK_TRACK];
        sector = data[LINK_SECTOR];
    }
}

// Every sector the map marks or a file's chain reaches, so that a new file
// never lands on a live one even where the map is wrong.
void sectors_in_use(const VzdosImage &image, const std::vector<VzdosEntry> &slots,
                    const VzdosMap &map, bool (&used)[VZDOS_TRACKS * VZDOS_SECTORS]) {
    // Track 0 is not filled in here, so the caller passes a table that is already cleared.
    for (int t = 1; t < VZDOS_TRACKS; t++)
        for (int s = 0; s < VZDOS_SECTORS; s++) used[place_index(t, s)] = vzdos_map_used(map, t, s);
    for (const VzdosEntry &e : slots) {
        // The first unused slot ends the directory; slots after it hold no files.
        if (e.type == VZDOS_TYPE_UNUSED) break;
        if (!is_file_type(e.type)) continue;
        // A damaged chain keeps the part that could be followed.
        chain_walk(image, e, [&](int t, int s, const uint8_t *) {
            used[place_index(t, s)] = true;
            return true;
        });
    }
}

// Takes the lowest slot, deleted ones included. A new entry so lands at or before the first unused
// slot and stays visible to the searches that stop there.
int first_free_slot(const std::vector<VzdosEntry> &slots) {
    for (const VzdosEntry &e : slots)
        if (e.type == VZDOS_TYPE_UNUSED || e.type == VZDOS_TYPE_DELETED) return e.slot;
    return -1;
}

// Compares all eight bytes, so the name must already be padded as vzdos_name_make does it. `entry`
// is written only on a match.
bool find_in(const std::vector<VzdosEntry> &slots, const char (&name)[VZDOS_NAME_BYTES],
             VzdosEntry &entry) {
    for (const VzdosEntry &e : slots) {
        if (e.type == VZDOS_TYPE_UNUSED) break;
        if (e.type == VZDOS_TYPE_DELETED) continue;
        if (std::memcmp(e.name, name, VZDOS_NAME_BYTES) == 0) {
            entry = e;
            return true;
        }
    }
    return false;
}

} // namespace

// Puts the track and sector in front when the result carries them, for instance "track 3 sector 5:
// data checksum does not match".
std::string vzdos_result_text(const VzdosResult &result) {
    const char *text = "no error";
    switch (result.error) {
    case VZDOS_OK: break;
    case VZDOS_SECTOR_NOT_FOUND: text = "sector not found"; break;
    case VZDOS_DATA_NOT_FOUND: text = "no data mark after the sector's header"; break;
    case VZDOS_CHECKSUM: text = "data checksum does not match"; break;
    case VZDOS_FILE_NOT_FOUND: text = "file not found"; break;
    case VZDOS_FILE_EXISTS: text = "a file of that name exists"; break;
    case VZDOS_DISK_FULL: text = "disk full"; break;
    case VZDOS_DIRECTORY_FULL: text = "directory full"; break;
    case VZDOS_BAD_NAME:
        text = "bad file name (1 to 8 characters the machine can show, no quote)";
        break;
    case VZDOS_BAD_LINK:
        text = "a sector link leads outside tracks 1-39 or back into the file";
        break;
    case VZDOS_SHORT_FILE: text = "the file's sectors end before its length"; break;
    case VZDOS_BAD_ENTRY: text = "the directory entry is not a file"; break;
    case VZDOS_TOO_LARGE: text = "too large for a file"; break;
    }
    if (result.track < 0) return text;
    return "track " + std::to_string(result.track) + " sector " + std::to_string(result.sector) +
           ": " + text;
}

// Leaves a disk on which each sector can be read: the sum of 128 zeros is 0, which is what the sum
// bytes hold. A zeroed map means that all file sectors are free. The layout and trailer of the
// image are not touched.
void vzdos_format(VzdosImage &image) {
    image.bytes.assign(VZDOS_IMAGE_BYTES, 0);
    for (int t = 0; t < VZDOS_TRACKS; t++) {
        for (int s = 0; s < VZDOS_SECTORS; s++) {
            // Sectors lie three places apart: sector 1 in the fourth place, sector 2 in the
            // seventh, wrapping round at the end. This fills each place once as long as the number
            // of sectors is no multiple of 3.
            uint8_t *p = image.bytes.data() + t * VZDOS_TRACK_BYTES +
                         (3 * s) % VZDOS_SECTORS * VZDOS_SECTOR_SPAN;
            // The whole sector takes 6 + 8 + 5 + 5 + 128 + 2 = 154 bytes, which the sector span
            // must have room for.
            std::memset(p, GAP, LEADING_GAP);
            p += LEADING_GAP;
            std::memcpy(p, ADDRESS_MARK, MARK_BYTES);
            p += MARK_BYTES;
            *p++ = static_cast<uint8_t>(t);
            *p++ = static_cast<uint8_t>(s);
            *p++ = static_cast<uint8_t>(t + s);
            std::memset(p, GAP, FORMAT_GAP);
            p += FORMAT_GAP;
            std::memcpy(p, DATA_MARK, MARK_BYTES);
            // The 128 data bytes and the sum stay 0.
        }
    }
}

// Finds the header by its contents, then the data mark near it. After a checksum error `data`
// already holds the bytes as read; after the other errors it is unchanged.
VzdosResult vzdos_sector_read(const VzdosImage &image, int track, int sector,
                              uint8_t data[VZDOS_SECTOR_BYTES]) {
    if (!place_valid(track, sector)) return fail(VZDOS_SECTOR_NOT_FOUND, track, sector);
    bool bad_header;
    int header = header_find(image, track, sector, bad_header);
    if (header < 0) return fail(VZDOS_SECTOR_NOT_FOUND, track, sector);
    // The mark lies 5 bytes past the header after a format and 6 after a rewrite, so its place is
    // searched for and not computed.
    for (int at = header + HEADER_BYTES; at <= header + HEADER_BYTES + DATA_MARK_WINDOW; at++) {
        if (!mark_at(image, track, at, DATA_MARK)) continue;
        int first = at + MARK_BYTES;
        // Data and sum must end within the track, or the bytes would come from the next one.
        if (first + VZDOS_SECTOR_BYTES + 2 > VZDOS_TRACK_BYTES) break;
        for (int i = 0; i < VZDOS_SECTOR_BYTES; i++) data[i] = track_byte(image, track, first + i);
        uint16_t stored =
            static_cast<uint16_t>(track_byte(image, track, first + VZDOS_SECTOR_BYTES) |
                                  track_byte(image, track, first + VZDOS_SECTOR_BYTES + 1) << 8);
        if (stored != data_sum(data)) return fail(VZDOS_CHECKSUM, track, sector);
        return ok();
    }
    return fail(VZDOS_DATA_NOT_FOUND, track, sector);
}

// Writes the gap, mark, data and sum behind an existing header, which stays as it is. A track
// without a header for the sector cannot be written to.
VzdosResult vzdos_sector_write(VzdosImage &image, int track, int sector,
                               const uint8_t data[VZDOS_SECTOR_BYTES]) {
    if (!place_valid(track, sector)) return fail(VZDOS_SECTOR_NOT_FOUND, track, sector);
    bool bad_header;
    int header = header_find(image, track, sector, bad_header);
    // Has no meaning when the header was not found (-1); the tests below look at `header` before
    // anything is written here.
    int from = header + HEADER_BYTES;
    // A track without its tail has no room for the last sector's longer data
    // part: it is written with the format's shorter gap instead.
    int room = disk_layout_track_bytes(image.layout, track);
    // One byte too many for the room makes the gap 5 and the part 140 bytes, which still fits. Two
    // too many would make the gap 4, and the write is refused.
    int gap = REWRITE_GAP;
    if (header >= 0 && from + WRITTEN_DATA_PART > room)
        gap = REWRITE_GAP - (from + WRITTEN_DATA_PART - room);
    // A data part that would run off the track is not written.
    if (header < 0 || gap < REWRITE_GAP - 1) return fail(VZDOS_SECTOR_NOT_FOUND, track, sector);
    int part = WRITTEN_DATA_PART - (REWRITE_GAP - gap);
    size_t at = static_cast<size_t>(track) * VZDOS_TRACK_BYTES + from;
    // A short image grows just far enough for this part. The pointer is taken afterwards, since
    // growing may move the bytes.
    if (image.bytes.size() < at + part) image.bytes.resize(at + part, 0);
    uint8_t *p = image.bytes.data() + at;
    std::memset(p, GAP, gap);
    p += gap;
    std::memcpy(p, DATA_MARK, MARK_BYTES);
    p += MARK_BYTES;
    std::memcpy(p, data, VZDOS_SECTOR_BYTES);
    p += VZDOS_SECTOR_BYTES;
    // Stored low byte first, as vzdos_sector_read expects it.
    uint16_t sum = data_sum(data);
    p[0] = static_cast<uint8_t>(sum);
    p[1] = static_cast<uint8_t>(sum >> 8);
    return ok();
}

// Two bytes a track from track 1 on, lowest bit first, a set bit meaning used. Track 3 sector 10
// is bit 2 of byte 2 * 2 + 1 = 5. Places outside the file tracks, track 0 among them, give false.
bool vzdos_map_used(const VzdosMap &map, int track, int sector) {
    if (!file_place_valid(track, sector)) return false;
    return (map.bytes[2 * (track - 1) + sector / 8] >> (sector % 8) & 1) != 0;
}

// Changes the map in memory; map_store must follow for the disk to know of it. Places outside the
// file tracks are ignored.
void vzdos_map_set(VzdosMap &map, int track, int sector, bool used) {
    if (!file_place_valid(track, sector)) return;
    uint8_t &byte = map.bytes[2 * (track - 1) + sector / 8];
    uint8_t bit = static_cast<uint8_t>(1 << (sector % 8));
    byte = used ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

VzdosResult vzdos_map_read(const VzdosImage &image, VzdosMap &map) {
    return vzdos_sector_read(image, DIRECTORY_TRACK, VZDOS_MAP_SECTOR, map.bytes);
}

// Counts by the map alone. vzdos_put also avoids sectors that a chain reaches though the map calls
// them free, so it may find fewer.
int vzdos_map_free_count(const VzdosMap &map) {
    int free = 0;
    for (int t = 1; t < VZDOS_TRACKS; t++)
        for (int s = 0; s < VZDOS_SECTORS; s++) free += vzdos_map_used(map, t, s) ? 0 : 1;
    return free;
}

// Removes the padding at the end; blanks inside the name stay.
std::string vzdos_entry_name(const VzdosEntry &entry) {
    std::string name(entry.name, VZDOS_NAME_BYTES);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Wider than is_file_type: an entry of an unknown type still occupies its slot.
bool vzdos_entry_in_use(const VzdosEntry &entry) {
    return entry.type != VZDOS_TYPE_UNUSED && entry.type != VZDOS_TYPE_DELETED;
}

// Returns all slots, unused and deleted ones too, so that the index in the vector equals the slot
// number. When a sector fails, the slots read before it remain in the vector.
VzdosResult vzdos_directory_read(const VzdosImage &image, std::vector<VzdosEntry> &slots) {
    slots.clear();
    for (int s = 0; s < VZDOS_DIRECTORY_SECTORS; s++) {
        uint8_t data[VZDOS_SECTOR_BYTES];
        VzdosResult r = vzdos_sector_read(image, DIRECTORY_TRACK, s, data);
        if (r.error != VZDOS_OK) return r;
        for (int i = 0; i < VZDOS_SECTOR_BYTES / VZDOS_ENTRY_BYTES; i++)
            slots.push_back(
                entry_parse(data + i * VZDOS_ENTRY_BYTES, static_cast<int>(slots.size())));
    }
    return ok();
}

VzdosResult vzdos_list(const VzdosImage &image, std::vector<VzdosEntry> &entries) {
    entries.clear();
    std::vector<VzdosEntry> slots;
    VzdosResult r = vzdos_directory_read(image, slots);
    if (r.error != VZDOS_OK) return r;
    for (const VzdosEntry &e : slots) {
        // An unused slot ends the list, while a deleted one below is merely skipped.
        if (e.type == VZDOS_TYPE_UNUSED) break;
        if (e.type != VZDOS_TYPE_DELETED) entries.push_back(e);
    }
    return ok();
}

// Makes the padded form that the directory holds: "game1" becomes "GAME1" and three blanks.
// `stored` may be partly filled when the result is false.
bool vzdos_name_make(const std::string &name, char (&stored)[VZDOS_NAME_BYTES]) {
    if (name.empty() || name.size() > VZDOS_NAME_BYTES) return false;
    std::memset(stored, ' ', sizeof stored);
    for (size_t i = 0; i < name.size(); i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        // Tested after the change to capitals, so small letters pass while other characters above
        // 0x5F do not.
        if (c < 0x20 || c > 0x5F || c == '"') return false;
        stored[i] = static_cast<char>(c);
    }
    // All blanks names nothing.
    return std::memcmp(stored, "        ", VZDOS_NAME_BYTES) != 0;
}

// A name that could not be stored is reported as bad before the disk is read. `entry` changes only
// when the file is found.
VzdosResult vzdos_find(const VzdosImage &image, const std::string &name, VzdosEntry &entry) {
    char stored[VZDOS_NAME_BYTES];
    if (!vzdos_name_make(name, stored)) return fail(VZDOS_BAD_NAME);
    std::vector<VzdosEntry> slots;
    VzdosResult r = vzdos_directory_read(image, slots);
    if (r.error != VZDOS_OK) return r;
    return find_in(slots, stored, entry) ? ok() : fail(VZDOS_FILE_NOT_FOUND);
}

VzdosResult vzdos_file_read(const VzdosImage &image, const VzdosEntry &entry,
                            std::vector<uint8_t> &bytes) {
    bytes.clear();
    if (!is_file_type(entry.type)) return fail(VZDOS_BAD_ENTRY);
    // A data file has no length in its entry, so whole sectors are returned until the chain ends,
    // with any zero padding in the last one.
    if (entry.type == VZDOS_TYPE_DATA) {
        return chain_walk(image, entry, [&](int, int, const uint8_t *data) {
            bytes.insert(bytes.end(), data, data + VZDOS_DATA_BYTES);
            return true;
        });
    }
    // The end is exclusive, so start 0x8000 and end 0x8100 make 256 bytes. An end below the start
    // has no length at all.
    if (entry.end < entry.start) return fail(VZDOS_BAD_ENTRY);
    size_t length = static_cast<size_t>(entry.end - entry.start);
    // The one sector that an empty file owns is not visited.
    if (length == 0) return ok();
    int last_track = -1;
    int last_sector = -1;
    VzdosResult r = chain_walk(image, entry, [&](int t, int s, const uint8_t *data) {
        // The last sector is used only in part when the length is no multiple of its data bytes.
        size_t take = length - bytes.size();
        if (take > VZDOS_DATA_BYTES) take = VZDOS_DATA_BYTES;
        bytes.insert(bytes.end(), data, data + take);
        last_track = t;
        last_sector = s;
        // Stops as soon as the length is reached, whatever the last sector's link says.
        return bytes.size() < length;
    });
    if (r.error != VZDOS_OK) return r;
    // The chain ended properly but too soon; the place given is the last sector read. The bytes
    // gathered so far stay in `bytes`.
    if (bytes.size() < length) return fail(VZDOS_SHORT_FILE, last_track, last_sector);
    return ok();
}

// Makes all its checks and picks all its sectors before writing. Then it stores the data sectors,
// the map and the directory entry, in a copy that replaces the image at the very end.
VzdosResult vzdos_put(VzdosImage &image, uint8_t type, const std::string &name, uint16_t start,
                      const uint8_t *bytes, size_t size) {
    char stored[VZDOS_NAME_BYTES];
    if (!vzdos_name_make(name, stored)) return fail(VZDOS_BAD_NAME);
    if (!is_file_type(type)) return fail(VZDOS_BAD_ENTRY);
    // A data file is limited by the sectors on the disk. For the others the exclusive end must fit
    // in 16 bits: from 0x8000 at most 0x7FFF bytes.
    if (type == VZDOS_TYPE_DATA ? size > static_cast<size_t>(VZDOS_FILE_SECTORS) * VZDOS_DATA_BYTES
                                : size > 0xFFFFu - start)
        return fail(VZDOS_TOO_LARGE);
    std::vector<VzdosEntry> slots;
    VzdosResult r = vzdos_directory_read(image, slots);
    if (r.error != VZDOS_OK) return r;
    VzdosEntry existing;
    if (find_in(slots, stored, existing)) return fail(VZDOS_FILE_EXISTS);
    int slot = first_free_slot(slots);
    if (slot < 0) return fail(VZDOS_DIRECTORY_FULL);
    VzdosMap map;
    r = vzdos_map_read(image, map);
    if (r.error != VZDOS_OK) return r;
    // Must start cleared, because sectors_in_use does not set the part for track 0.
    bool used[VZDOS_TRACKS * VZDOS_SECTORS] = {};
    sectors_in_use(image, slots, map, used);

    // Even an empty file has its one sector.
    size_t needed = size == 0 ? 1 : (size + VZDOS_DATA_BYTES - 1) / VZDOS_DATA_BYTES;
    // The free sectors in rising order of track and sector. All are known beforehand, as each
    // sector written holds the place of the next.
    std::vector<int> places;
    for (int t = 1; t < VZDOS_TRACKS && places.size() < needed; t++)
        for (int s = 0; s < VZDOS_SECTORS && places.size() < needed; s++)
            if (!used[place_index(t, s)]) places.push_back(place_index(t, s));
    if (places.size() < needed) return fail(VZDOS_DISK_FULL);

    // All changes go to a copy, so that a failure leaves the image as it was.
    VzdosImage changed = image;
    for (size_t i = 0; i < needed; i++) {
        // Starts as zeros, which pads a short last sector and leaves its link at 0, 0.
        uint8_t data[VZDOS_SECTOR_BYTES] = {};
        size_t from = i * VZDOS_DATA_BYTES;
        size_t take =
            size - from < static_cast<size_t>(VZDOS_DATA_BYTES) ? size - from : VZDOS_DATA_BYTES;
        // An empty file copies nothing, so `bytes` is not touched for it.
        if (size > 0) std::memcpy(data, bytes + from, take);
        if (i + 1 < needed) {
            data[LINK_TRACK] = static_cast<uint8_t>(places[i + 1] / VZDOS_SECTORS);
            data[LINK_SECTOR] = static_cast<uint8_t>(places[i + 1] % VZDOS_SECTORS);
        }
        int t = places[i] / VZDOS_SECTORS;
        int s = places[i] % VZDOS_SECTORS;
        r = vzdos_sector_write(changed, t, s, data);
        if (r.error != VZDOS_OK) return r;
        vzdos_map_set(map, t, s, true);
    }
    // Written once, after the loop has marked all the new sectors.
    r = map_store(changed, map);
    if (r.error != VZDOS_OK) return r;
    VzdosEntry entry;
    entry.slot = slot;
    entry.type = type;
    entry.separator = ':';
    std::memcpy(entry.name, stored, VZDOS_NAME_BYTES);
    entry.track = static_cast<uint8_t>(places[0] / VZDOS_SECTORS);
    entry.sector = static_cast<uint8_t>(places[0] % VZDOS_SECTORS);
    // A data file keeps neither address, matching how vzdos_file_read treats it.
    entry.start = type == VZDOS_TYPE_DATA ? 0 : start;
    entry.end = type == VZDOS_TYPE_DATA ? 0 : static_cast<uint16_t>(start + size);
    r = entry_store(changed, entry);
    if (r.error != VZDOS_OK) return r;
    // The only change to the caller's image; each return above leaves it alone.
    image = std::move(changed);
    return ok();
}

// Frees the sectors in the map and marks the slot. The data sectors themselves keep their
// contents.
VzdosResult vzdos_erase(VzdosImage &image, const std::string &name) {
    VzdosEntry entry;
    VzdosResult r = vzdos_find(image, name, entry);
    if (r.error != VZDOS_OK) return r;
    VzdosMap map;
    r = vzdos_map_read(image, map);
    if (r.error != VZDOS_OK) return r;
    VzdosImage changed = image;
    // For an entry of another type no chain is known, so the map stays as it is and just the slot
    // is given up.
    if (is_file_type(entry.type)) {
        // A damaged chain frees the part that could be followed.
        chain_walk(image, entry, [&](int t, int s, const uint8_t *) {
            vzdos_map_set(map, t, s, false);
            return true;
        });
        r = map_store(changed, map);
        if (r.error != VZDOS_OK) return r;
    }
    // Set after the walk, which needs the entry's type and place. The slot must become deleted and
    // not unused, since an unused one would end the directory and hide the files after it.
    entry.type = VZDOS_TYPE_DELETED;
    r = entry_store(changed, entry);
    if (r.error != VZDOS_OK) return r;
    image = std::move(changed);
    return ok();
}

// Rewrites the name in the directory slot; the sectors, addresses and type stay.
VzdosResult vzdos_rename(VzdosImage &image, const std::string &old_name,
                         const std::string &new_name) {
    char stored[VZDOS_NAME_BYTES];
    if (!vzdos_name_make(new_name, stored)) return fail(VZDOS_BAD_NAME);
    VzdosEntry entry;
    VzdosResult r = vzdos_find(image, old_name, entry);
    if (r.error != VZDOS_OK) return r;
    VzdosEntry other;
    r = vzdos_find(image, new_name, other);
    // This also holds for the file's own name, so a new name that differs only in small and
    // capital letters is refused as existing.
    if (r.error == VZDOS_OK) return fail(VZDOS_FILE_EXISTS);
    // Not finding the new name is the result wanted here; another error means that the directory
    // could not be searched.
    if (r.error != VZDOS_FILE_NOT_FOUND) return r;
    std::memcpy(entry.name, stored, VZDOS_NAME_BYTES);
    VzdosImage changed = image;
    r = entry_store(changed, entry);
    if (r.error != VZDOS_OK) return r;
    image = std::move(changed);
    return ok();
}

namespace {

// An archive's layout to the drive's: each track widened to 2480 bytes with
// its missing tail 0, the bytes after the last track kept aside.
void image_unpack(VzdosImage &image) {
    // The layout must already be set, as it gives each track's offset and length in the file.
    std::vector<uint8_t> file = std::move(image.bytes);
    image.bytes.assign(VZDOS_IMAGE_BYTES, 0);
    size_t end = 0;
    for (int t = 0; t < VZDOS_TRACKS; t++) {
        size_t at = static_cast<size_t>(disk_layout_file_offset(image.layout, t, 0));
        size_t n = static_cast<size_t>(disk_layout_track_bytes(image.layout, t));
        if (at >= file.size()) break;
        // A file that ends inside a track gives what it has; the rest of the track stays 0.
        if (n > file.size() - at) n = file.size() - at;
        std::memcpy(image.bytes.data() + static_cast<size_t>(t) * VZDOS_TRACK_BYTES,
                    file.data() + at, n);
        end = at + n;
    }
    // `end` is where the last copied track stopped, so the trailer starts right behind it.
    image.trailer.assign(file.begin() + static_cast<long>(end), file.end());
}

// Back to the archive's layout, the same size as it was read.
std::vector<uint8_t> image_pack(const VzdosImage &image) {
    std::vector<uint8_t> file;
    std::vector<uint8_t> bytes = image.bytes;
    // Fills up a short image, so that each track below can be copied in full.
    bytes.resize(VZDOS_IMAGE_BYTES, 0);
    for (int t = 0; t < VZDOS_TRACKS; t++) {
        const uint8_t *track = bytes.data() + static_cast<size_t>(t) * VZDOS_TRACK_BYTES;
        // Drops what lies past the layout's track length. vzdos_sector_write keeps its data within
        // the same length, so nothing it wrote is lost.
        file.insert(file.end(), track, track + disk_layout_track_bytes(image.layout, t));
    }
    file.insert(file.end(), image.trailer.begin(), image.trailer.end());
    return file;
}

} // namespace

bool vzdos_image_load(const char *path, VzdosImage &image, std::string &message) {
    image.bytes.clear();
    switch (media_file_read_all(path, VZDOS_IMAGE_MAX_BYTES, image.bytes)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_UNOPENABLE: message = "cannot be opened"; return false;
    case MEDIA_FILE_READ_TOO_LARGE:
        message =
            "larger than " + std::to_string(VZDOS_IMAGE_MAX_BYTES) + " bytes: not a disk image";
        return false;
    case MEDIA_FILE_READ_FAILED: message = "cannot be read"; return false;
    }
    // Later code accepts images with missing tracks, but at least the first, with the directory,
    // must be there.
    if (image.bytes.size() < static_cast<size_t>(VZDOS_TRACK_BYTES)) {
        message = std::to_string(image.bytes.size()) + " bytes, shorter than one track (" +
                  std::to_string(VZDOS_TRACK_BYTES) + " bytes): not a formatted disk";
        return false;
    }
    // Detected from the size and contents as read, so it has to come before image_unpack changes
    // both.
    image.layout = disk_layout_detect(static_cast<long long>(image.bytes.size()),
                                      image.bytes.data(), image.bytes.size());
    if (disk_layout_is_archive(image.layout)) image_unpack(image);
    return true;
}

// Undoes the unpacking for an archive's layout. Other images are written as they are held,
// including any growth from vzdos_sector_write.
bool vzdos_image_save(const char *path, const VzdosImage &image, std::string &message) {
    if (!disk_layout_is_archive(image.layout))
        return output_file_replace(path, image.bytes.data(), image.bytes.size(), message);
    const std::vector<uint8_t> packed = image_pack(image);
    return output_file_replace(path, packed.data(), packed.size(), message);
}
