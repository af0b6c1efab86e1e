// File kinds by their first bytes, size and extension.
#include "media/load_kind.h"

#include "media/media_file.h"
#include "media/snapshot.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// Sorts a file into a LoadKind from a sample of its start, its full size and its name.
// load_kind_detect reads the sample and hands it to load_kind_of, which tries the tests one by one
// and returns at the first match, so their order is the rule. The tests keep no state, and those
// on content check the sample's length before they compare, so a short or empty sample simply
// fails to match.
constexpr size_t SAMPLE_BYTES = 4096;
constexpr long long DISK_TRACK_BYTES = 2480;
constexpr long long DISK_TRACKS_MAX = 41;

// Bytes 4 to 7 hold the RIFF length, which differs from file to file and so is not compared.
bool is_wav(const uint8_t *b, size_t n) {
    return n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0;
}

bool has_snapshot_magic(const uint8_t *b, size_t n) {
    return n >= static_cast<size_t>(SNAPSHOT_HEADER_BYTES) &&
           (std::memcmp(b, "VZF0", 4) == 0 || std::memcmp(b, "VZF1", 4) == 0);
}

// A header without the magic: a known type and a name of printable
// characters padded with zero bytes.
bool looks_like_snapshot(const uint8_t *b, size_t n) {
    if (n < static_cast<size_t>(SNAPSHOT_HEADER_BYTES)) return false;
    SnapshotHeader header = snapshot_header_parse(b);
    if (header.type != SNAPSHOT_TYPE_BASIC && header.type != SNAPSHOT_TYPE_MACHINE_CODE)
        return false;
    bool padding = false;
    // Once a zero byte is seen, only zeros may follow: 'A', 'B', 0, 0 passes, 'A', 0, 'B' does
    // not. A name of zeros alone passes too.
    for (char c : header.name) {
        uint8_t u = static_cast<uint8_t>(c);
        if (u == 0) {
            padding = true;
        } else if (padding || u < 0x20 || u > 0x7E) {
            return false;
        }
    }
    return true;
}

// Printable text (tabs and line endings allowed) whose first non-blank line
// starts with a line number. Only the sample is looked at; a sample cut in
// the middle of a line is fine.
bool is_basic_text(const uint8_t *b, size_t n) {
    // A UTF-8 byte order mark is skipped, since its bytes lie above 0x7E and would fail the loop
    // below.
    size_t at = n >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (size_t i = at; i < n; i++) {
        uint8_t c = b[i];
        if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\r' && c != '\n') return false;
    }
    while (at < n && (b[at] == ' ' || b[at] == '\t' || b[at] == '\r' || b[at] == '\n')) at++;
    return at < n && b[at] >= '0' && b[at] <= '9';
}

// The drive's own images, and those of the archives' layouts (short tails,
// a stray byte).
bool is_disk_size(long long size) {
    // 39 * 2480 + 2464 = 99184 and 40 * 2464 = 98560; the other two add the stray byte.
    if (size == 99184 || size == 99185 || size == 98560 || size == 98561) return true;
    // Zero is also a multiple of 2480, so an empty file has to be ruled out by itself.
    return size > 0 && size % DISK_TRACK_BYTES == 0 && size <= DISK_TRACKS_MAX * DISK_TRACK_BYTES;
}

bool is_tape_leader(const uint8_t *b, size_t n) {
    size_t leader = 0;
    while (leader < n && b[leader] == 0x80) leader++;
    // leader never exceeds n, so the subtraction cannot wrap.
    return leader >= 32 && n - leader >= 5 &&
           std::memcmp(b + leader, "\xFE\xFE\xFE\xFE\xFE", 5) == 0;
}

LoadKind kind_by_extension(const char *path) {
    // The folder part is cut off first, so that the dot in "disks.dsk/readme" is not taken for an
    // extension.
    const char *slash = std::strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    const char *dot = std::strrchr(name, '.');
    if (dot == nullptr) return LOAD_KIND_UNKNOWN;
    const char *ext = dot + 1;
    if (strcasecmp(ext, "vz") == 0) return LOAD_KIND_SNAPSHOT;
    if (strcasecmp(ext, "bas") == 0 || strcasecmp(ext, "txt") == 0) return LOAD_KIND_BASIC_TEXT;
    if (strcasecmp(ext, "wav") == 0) return LOAD_KIND_WAV;
    if (strcasecmp(ext, "dsk") == 0) return LOAD_KIND_DISK;
    if (strcasecmp(ext, "cvz") == 0) return LOAD_KIND_TAPE_BYTES;
    return LOAD_KIND_UNKNOWN;
}

} // namespace

LoadKind load_kind_of(const char *path, const uint8_t *bytes, size_t count, long long size) {
    const size_t n = count < SAMPLE_BYTES ? count : SAMPLE_BYTES;
    if (is_wav(bytes, n)) return LOAD_KIND_WAV;
    if (has_snapshot_magic(bytes, n)) return LOAD_KIND_SNAPSHOT;
    if (is_basic_text(bytes, n)) return LOAD_KIND_BASIC_TEXT;
    LoadKind by_name = kind_by_extension(path);
    if (by_name != LOAD_KIND_UNKNOWN) return by_name;
    if (is_disk_size(size)) return LOAD_KIND_DISK;
    if (looks_like_snapshot(bytes, n)) return LOAD_KIND_SNAPSHOT;
    if (is_tape_leader(bytes, n)) return LOAD_KIND_TAPE_BYTES;
    return LOAD_KIND_UNKNOWN;
}

LoadKind load_kind_detect(const char *path) {
    MediaFileData data;
    // A pipe of more than 4096 bytes ends here as unknown, while a larger regular file gives its
    // first 4096 and its full size.
    if (media_file_read(path, SAMPLE_BYTES, data) != MEDIA_FILE_READ_OK) return LOAD_KIND_UNKNOWN;
    return load_kind_of(path, data.bytes.data(), data.bytes.size(), data.size);
}

const char *load_kind_name(LoadKind kind) {
    switch (kind) {
    case LOAD_KIND_SNAPSHOT: return "snapshot";
    case LOAD_KIND_BASIC_TEXT: return "BASIC listing";
    case LOAD_KIND_WAV: return "cassette recording";
    case LOAD_KIND_DISK: return "disk image";
    case LOAD_KIND_TAPE_BYTES: return "tape byte image";
    case LOAD_KIND_UNKNOWN: break;
    }
    return "unknown";
}
