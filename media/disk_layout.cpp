// Track layouts of disk image files.
#include "media/disk_layout.h"

#include <cstring>

namespace {

constexpr long long SIZE_SHORT_LAST = 39LL * DISK_LAYOUT_FULL_TRACK + DISK_LAYOUT_SHORT_TRACK;
constexpr long long SIZE_SHORT_ALL = 40LL * DISK_LAYOUT_SHORT_TRACK;
constexpr uint8_t ADDRESS_MARK[5] = {0x00, 0xFE, 0xE7, 0x18, 0xC3};

// A sector header of track 1 (mark, track, sector, checksum) starting in
// [from, to).
bool track_one_header_in(const uint8_t *head, size_t count, size_t from, size_t to) {
    for (size_t at = from; at < to && at + 8 <= count; at++) {
        if (std::memcmp(head + at, ADDRESS_MARK, sizeof ADDRESS_MARK) != 0) continue;
        uint8_t track = head[at + 5], sector = head[at + 6];
        if (track == 1 && sector < 16 && head[at + 7] == static_cast<uint8_t>(track + sector))
            return true;
    }
    return false;
}

} // namespace

DiskLayout disk_layout_detect(long long size, const uint8_t *head, size_t count) {
    if (size == SIZE_SHORT_LAST || size == SIZE_SHORT_LAST + 1)
        return {DISK_LAYOUT_FULL_TRACK, DISK_LAYOUT_SHORT_TRACK, true};
    if (size == SIZE_SHORT_ALL || size == SIZE_SHORT_ALL + 1)
        return {DISK_LAYOUT_SHORT_TRACK, DISK_LAYOUT_SHORT_TRACK, true};
    // A whole drive image has the 16 tail bytes (0 from a format) where a
    // short-pitch one has track 1's first header.
    if (size % DISK_LAYOUT_FULL_TRACK != 0 &&
        track_one_header_in(head, count, DISK_LAYOUT_SHORT_TRACK, DISK_LAYOUT_FULL_TRACK))
        return {DISK_LAYOUT_SHORT_TRACK, DISK_LAYOUT_SHORT_TRACK, true};
    return DISK_LAYOUT_DRIVE;
}

int disk_layout_track_bytes(const DiskLayout &layout, int track) {
    if (track < 0) return 0;
    if (!layout.fixed) return DISK_LAYOUT_FULL_TRACK;
    if (track >= DISK_LAYOUT_TRACKS) return 0;
    return track == DISK_LAYOUT_TRACKS - 1 ? layout.last_track_bytes : layout.track_bytes;
}

long long disk_layout_file_offset(const DiskLayout &layout, int track, int offset) {
    if (offset < 0 || offset >= disk_layout_track_bytes(layout, track)) return -1;
    return static_cast<long long>(track) * layout.track_bytes + offset;
}

bool disk_layout_is_archive(const DiskLayout &layout) {
    return layout.fixed;
}
