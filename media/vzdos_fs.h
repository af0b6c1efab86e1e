// The file system of VZ disk images, read and written from C++ without the
// machine: the sectors of a track as the controller's image holds them, the
// directory, the allocation map and the files' sector chains.
//
// An image is a run of 2480-byte tracks. A format writes 16 sectors of 154
// bytes from byte 0 of each track (gap, address mark, track, sector, header
// checksum, gap, data mark, 128 data bytes, 16-bit sum), sector s in slot
// (3 s) mod 16. Sectors are found by searching for their marks, so both
// interleaves, both data-mark spacings and stray bytes are read alike.
//
// Track 0 holds the directory (sectors 0-14, eight 16-byte entries each) and
// the allocation map (sector 15). Files live on tracks 1-39: each sector
// carries 126 data bytes and the track and sector of the next (0, 0 in the
// last).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/disk_layout.h"

constexpr int VZDOS_TRACKS = 40;
constexpr int VZDOS_SECTORS = 16;
constexpr int VZDOS_TRACK_BYTES = 2480;
constexpr int VZDOS_IMAGE_BYTES = VZDOS_TRACKS * VZDOS_TRACK_BYTES;
// The head reaches track 40, and a write there can run a whole turn of the
// drive's 3172-byte ring past its start: no disk image is longer.
constexpr int VZDOS_IMAGE_MAX_BYTES = VZDOS_TRACKS * VZDOS_TRACK_BYTES + 3172;
constexpr int VZDOS_SECTOR_SPAN = 154; // one formatted sector on the track
constexpr int VZDOS_SECTOR_BYTES = 128;
constexpr int VZDOS_DATA_BYTES = 126; // file bytes in a sector; 2 link bytes follow
constexpr int VZDOS_DIRECTORY_SECTORS = 15;
constexpr int VZDOS_ENTRY_BYTES = 16;
constexpr int VZDOS_ENTRIES = VZDOS_DIRECTORY_SECTORS * VZDOS_SECTOR_BYTES / VZDOS_ENTRY_BYTES;
constexpr int VZDOS_MAP_SECTOR = 15;
constexpr int VZDOS_NAME_BYTES = 8;
constexpr int VZDOS_FILE_SECTORS = (VZDOS_TRACKS - 1) * VZDOS_SECTORS;

constexpr uint8_t VZDOS_TYPE_UNUSED = 0x00;
constexpr uint8_t VZDOS_TYPE_DELETED = 0x01;
constexpr uint8_t VZDOS_TYPE_BASIC = 'T';
constexpr uint8_t VZDOS_TYPE_BINARY = 'B';
constexpr uint8_t VZDOS_TYPE_DATA = 'D';

constexpr uint16_t VZDOS_BASIC_START = 0x7AE9;

enum VzdosError {
    VZDOS_OK,
    VZDOS_SECTOR_NOT_FOUND, // no header with this track and sector (and a good checksum)
    VZDOS_DATA_NOT_FOUND,   // the header is there, its data mark is not
    VZDOS_CHECKSUM,         // the data's sum does not match
    VZDOS_FILE_NOT_FOUND,
    VZDOS_FILE_EXISTS,
    VZDOS_DISK_FULL,
    VZDOS_DIRECTORY_FULL,
    VZDOS_BAD_NAME,
    VZDOS_BAD_LINK,   // a link outside tracks 1-39 / sectors 0-15, or a loop
    VZDOS_SHORT_FILE, // the chain ends before the entry's length
    VZDOS_BAD_ENTRY,  // an end below the start, or a type that is no file
    VZDOS_TOO_LARGE,  // more bytes than a file can hold
};

// What went wrong and, for errors about one sector, where.
struct VzdosResult {
    VzdosError error;
    int track; // -1 when not about a sector
    int sector;
};

// "track 3 sector 5: data checksum does not match", "file not found", ...
std::string vzdos_result_text(const VzdosResult &result);

// The image file's bytes, in the drive's layout of 2480-byte tracks. Tracks
// missing from a short image read as zeros. An image read from a file in an
// archive's layout keeps that layout and the bytes after its tracks, and is
// saved in it again.
struct VzdosImage {
    std::vector<uint8_t> bytes;
    DiskLayout layout = DISK_LAYOUT_DRIVE;
    std::vector<uint8_t> trailer; // the bytes after an archive layout's 40 tracks
};

// One directory entry as stored; `slot` is its place, 0-119.
struct VzdosEntry {
    int slot;
    uint8_t type;
    uint8_t separator;           // ':' in a file's entry; title entries hold text
    char name[VZDOS_NAME_BYTES]; // space-padded, not terminated
    uint8_t track;               // first sector
    uint8_t sector;
    uint16_t start;
    uint16_t end; // one past the last byte; 0 for data files
};

// The allocation map: bit s mod 8 of byte 2 (t - 1) + s / 8 marks track t
// sector s in use.
struct VzdosMap {
    uint8_t bytes[VZDOS_SECTOR_BYTES];
};

// Sectors -----------------------------------------------------------------

// Writes a blank 40-track disk: every sector formatted, data and sums 0, the
// 16 bytes after the last sector of each track 0. The image becomes exactly
// 40 tracks long.
void vzdos_format(VzdosImage &image);

// Reads the 128 data bytes of a sector, checking the header's checksum and
// the data's sum.
VzdosResult vzdos_sector_read(const VzdosImage &image, int track, int sector,
                              uint8_t data[VZDOS_SECTOR_BYTES]);

// Rewrites a sector's data part as the machine does: from the byte after the
// header's checksum, 6 gap bytes 0x80, the data mark, the data and its sum
// (one byte longer than a format leaves it).
VzdosResult vzdos_sector_write(VzdosImage &image, int track, int sector,
                               const uint8_t data[VZDOS_SECTOR_BYTES]);

// The map ------------------------------------------------------------------

bool vzdos_map_used(const VzdosMap &map, int track, int sector);
void vzdos_map_set(VzdosMap &map, int track, int sector, bool used);
VzdosResult vzdos_map_read(const VzdosImage &image, VzdosMap &map);
int vzdos_map_free_count(const VzdosMap &map);

// The directory ---------------------------------------------------------------

// The entry's name as text, trailing spaces dropped.
std::string vzdos_entry_name(const VzdosEntry &entry);

// True for the entries DIR shows: neither never used nor deleted.
bool vzdos_entry_in_use(const VzdosEntry &entry);

// All 120 slots, as stored.
VzdosResult vzdos_directory_read(const VzdosImage &image, std::vector<VzdosEntry> &slots);

// The entries in use, in directory order, up to the first never-used slot.
VzdosResult vzdos_list(const VzdosImage &image, std::vector<VzdosEntry> &entries);

// Checks a name as typed between quotes: 1-8 characters the machine can show
// (0x20-0x5F), no quote; lower case letters count as upper case. Gives the
// stored form, space-padded.
bool vzdos_name_make(const std::string &name, char (&stored)[VZDOS_NAME_BYTES]);

// Finds the entry in use with this name (any type).
VzdosResult vzdos_find(const VzdosImage &image, const std::string &name, VzdosEntry &entry);

// Files ---------------------------------------------------------------------

// The bytes of a file: for T and B files end - start bytes; for D files
// every data byte of the chain (the text ends at the first 0).
VzdosResult vzdos_file_read(const VzdosImage &image, const VzdosEntry &entry,
                            std::vector<uint8_t> &bytes);

// Adds a file: the name must be new and there must be room, else nothing
// changes. T and B files record start and start + size as their addresses,
// D files 0 and 0. Sectors are taken forward from track 1 sector 0, the first
// free ones (free in the map and in no file's chain).
VzdosResult vzdos_put(VzdosImage &image, uint8_t type, const std::string &name, uint16_t start,
                      const uint8_t *bytes, size_t size);

// Deletes a file: type 0x01, the rest of the entry kept, its sectors freed.
VzdosResult vzdos_erase(VzdosImage &image, const std::string &name);

// Renames a file in place; the new name must be free.
VzdosResult vzdos_rename(VzdosImage &image, const std::string &old_name,
                         const std::string &new_name);

// Image files ---------------------------------------------------------------

// Reads an image file of one track to VZDOS_IMAGE_MAX_BYTES. On failure
// `message` says why.
bool vzdos_image_load(const char *path, VzdosImage &image, std::string &message);

// Writes the image through a temporary file beside it (output_file_replace:
// through a link, keeping mode and owner), so the old image stays whole
// when anything fails.
bool vzdos_image_save(const char *path, const VzdosImage &image, std::string &message);
