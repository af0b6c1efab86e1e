// How a disk image file lays out its tracks. The drive's own images are 40
// tracks of 2480 bytes; images as archives hold them leave off the 16-byte
// tail of the last track or of every track (2464 bytes), and some carry one
// stray byte after the image. Such an image is read and written in its own
// layout, so that it keeps its size.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int DISK_LAYOUT_TRACKS = 40;
constexpr int DISK_LAYOUT_FULL_TRACK = 2480;
constexpr int DISK_LAYOUT_SHORT_TRACK = 2464; // the 16 sectors without the tail

struct DiskLayout {
    int track_bytes;      // pitch of tracks 0-38 in the file
    int last_track_bytes; // bytes of track 39 in the file
    bool fixed;           // tracks 0-39 only, the file's size kept; else writes may extend it
};

constexpr DiskLayout DISK_LAYOUT_DRIVE = {DISK_LAYOUT_FULL_TRACK, DISK_LAYOUT_FULL_TRACK, false};

// The layout of an image of `size` bytes whose first bytes are `head`
// (`count` of them; 2500 are enough). Sizes archives are known to use decide;
// otherwise a header of track 1 just after byte 2464 tells the short pitch.
DiskLayout disk_layout_detect(long long size, const uint8_t *head, size_t count);

// The bytes track `track` has in the file: 0 past the image's tracks.
int disk_layout_track_bytes(const DiskLayout &layout, int track);

// Where byte `offset` (0-2479) of track `track` lies in the file, or -1 when
// the layout holds no such byte (a tail left off, a track past the image).
long long disk_layout_file_offset(const DiskLayout &layout, int track, int offset);

// True for a layout that differs from the drive's own.
bool disk_layout_is_archive(const DiskLayout &layout);
