// The floppy disk controller: a ring buffer holding the current track, fed
// bit by bit to the DOS ROM and filled from its write-data line.
#include "media/disk.h"

#include "media/disk_archive.h"
#include "media/media_file.h"
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/file.h>

char disk_image_name[2][DISK_NAME_SIZE];

DiskController disk_controller = {
    .selected_drive = -1,
    .bit_counter = 8,
    .write_protect = {0x80, 0x80},
    .head_position = {80, 80},
    .image = {nullptr, nullptr},
    .layout = {DISK_LAYOUT_DRIVE, DISK_LAYOUT_DRIVE},
    .status = 0,
    .track_buffer = {},
    .ring_position = 0,
    .written_count = 0,
    .write_start = 0,
    .half_cell = 0,
    .shift_register = 0,
    .previous_latch = 0,
};

namespace {

constexpr uint8_t LATCH_SELECT_0 = 0x10;
constexpr uint8_t LATCH_WRITE_DATA = 0x20;
constexpr uint8_t LATCH_WRITE_GATE = 0x40;
constexpr uint8_t LATCH_SELECT_1 = 0x80;
constexpr uint8_t STATUS_READY = 0x80;
constexpr int MAX_HEAD_POSITION = 80;
constexpr uint8_t GAP_BYTE = 0x80;
constexpr int MAX_GAP_LEFT_OUT = 4;

// Per single phase now energised: the previous phases that step the head
// out (towards 0) and in (towards 80).
struct StepRule {
    uint8_t out_from;
    uint8_t in_from;
};
constexpr StepRule STEP_RULES[4] = {{0x2, 0x8}, {0x4, 0x1}, {0x8, 0x2}, {0x1, 0x4}};

// The paths mounted, for messages.
std::string mounted_path[2];

FILE *selected_image() {
    DiskController &d = disk_controller;
    return d.selected_drive >= 0 ? d.image[d.selected_drive] : nullptr;
}

long track_offset() {
    return static_cast<long>(disk_controller.head_position[disk_controller.selected_drive]) *
           DISK_HALF_TRACK_BYTES;
}

const DiskLayout &selected_layout() {
    return disk_controller.layout[disk_controller.selected_drive];
}

// An image in an archive's layout: the bytes from `position` (counted as in
// the drive's own layout) are read or written piece by piece where the file
// holds them. Bytes the file has no room for read as 0 and are not written,
// so the file keeps its size.
// False when the host did not take or give all of the bytes the file holds.
bool archive_transfer(FILE *image, long long position, uint8_t *bytes, int count, bool write) {
    const DiskLayout &layout = selected_layout();
    bool whole = true;
    while (count > 0) {
        int track = static_cast<int>(position / DISK_TRACK_BYTES);
        int offset = static_cast<int>(position % DISK_TRACK_BYTES);
        int piece = DISK_TRACK_BYTES - offset < count ? DISK_TRACK_BYTES - offset : count;
        int held = disk_layout_track_bytes(layout, track) - offset;
        int in_file = held <= 0 ? 0 : held < piece ? held : piece;
        long long at = disk_layout_file_offset(layout, track, offset);
        if (!write) std::memset(bytes, 0, piece);
        if (in_file > 0) {
            size_t done = 0;
            if (std::fseek(image, static_cast<long>(at), SEEK_SET) == 0)
                done = write ? std::fwrite(bytes, 1, in_file, image)
                             : std::fread(bytes, 1, in_file, image);
            if (done != size_t(in_file)) whole = false;
        }
        std::clearerr(image);
        position += piece;
        bytes += piece;
        count -= piece;
    }
    return whole;
}

void step(uint8_t phases) {
    DiskController &d = disk_controller;
    int phase = -1;
    switch (phases & 0x0F) {
    case 0x1: phase = 0; break;
    case 0x2: phase = 1; break;
    case 0x4: phase = 2; break;
    case 0x8: phase = 3; break;
    default: return;
    }
    uint8_t previous = d.previous_latch & 0x0F;
    uint8_t &head = d.head_position[d.selected_drive];
    if (previous & STEP_RULES[phase].out_from) {
        if (head > 0) head--;
    } else if (previous & STEP_RULES[phase].in_from) {
        if (head < MAX_HEAD_POSITION) head++;
    } else {
        return;
    }
    if ((head & 1) == 0) disk_load_track();
}

void shift_in_write_bit(uint8_t value) {
    DiskController &d = disk_controller;
    d.shift_register =
        (d.shift_register << 1) | ((value ^ d.previous_latch) & LATCH_WRITE_DATA ? 1u : 0u);
    int was_second_half = d.half_cell;
    d.half_cell ^= 1;
    if (!was_second_half || --d.bit_counter > 0) return;
    d.bit_counter = 8;
    d.shift_register &= 0xFFFF;
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; bit++) byte |= ((d.shift_register >> (2 * bit)) & 1) << bit;
    d.track_buffer[d.ring_position] = byte;
    d.written_count++;
    d.ring_position = (d.ring_position + 1) % DISK_RING_BYTES;
}

// Looks at the start and the size of a freshly opened image.
DiskLayout disk_layout_of_file(FILE *image) {
    uint8_t head[DISK_TRACK_BYTES + 32];
    size_t got = std::fread(head, 1, sizeof head, image);
    long long size = -1;
    if (std::fseek(image, 0, SEEK_END) == 0) size = std::ftell(image);
    std::rewind(image);
    return disk_layout_detect(size, head, got);
}

} // namespace

void disk_load_track() {
    DiskController &d = disk_controller;
    FILE *image = selected_image();
    if (image != nullptr && disk_layout_is_archive(selected_layout())) {
        archive_transfer(image, track_offset(), d.track_buffer, DISK_TRACK_BYTES, false);
    } else if (image != nullptr) {
        if (std::fseek(image, track_offset(), SEEK_SET) == 0) {
            size_t got = std::fread(d.track_buffer, 1, DISK_TRACK_BYTES, image);
            (void)got; // the rest of a short track keeps what the buffer held
        }
        std::clearerr(image);
    } else {
        std::memset(d.track_buffer, 0, DISK_TRACK_BYTES);
    }
    d.ring_position = 0;
    d.written_count = 0;
}

void disk_store_track() {
    DiskController &d = disk_controller;
    FILE *image = selected_image();
    if (image == nullptr) {
        std::memset(d.track_buffer, 0, DISK_TRACK_BYTES);
        return;
    }
    // More bytes than the ring holds have overwritten each other: the ring
    // keeps only one turn of them.
    int count = d.written_count < DISK_RING_BYTES ? d.written_count : DISK_RING_BYTES;
    if (count <= 0) return;
    if (disk_archive_pending[d.selected_drive]) {
        disk_archive_move_out(d.selected_drive);
        image = selected_image();
    }
    int start = d.write_start;
    int first = DISK_RING_BYTES - start < count ? DISK_RING_BYTES - start : count;
    bool stored;
    if (disk_layout_is_archive(selected_layout())) {
        // A track without its tail has no room for the byte or two by which
        // the last sector's rewritten data part runs past the format's: as
        // many of its leading gap bytes are left out instead (one at least
        // stays), as a format spaces it.
        long long position = track_offset() + start;
        int offset = static_cast<int>(position % DISK_TRACK_BYTES);
        int room = disk_layout_track_bytes(selected_layout(),
                                           static_cast<int>(position / DISK_TRACK_BYTES));
        int over = offset + count - room;
        if (count == first && offset < room && over > 0 && over <= MAX_GAP_LEFT_OUT &&
            count > over + 1) {
            bool gap = true;
            for (int i = 0; i <= over && gap; i++) gap = d.track_buffer[start + i] == GAP_BYTE;
            if (gap) {
                start += over;
                first -= over;
                count -= over;
            }
        }
        stored = archive_transfer(image, position, d.track_buffer + start, first, true);
        if (stored && count > first)
            stored = archive_transfer(image, position + first, d.track_buffer, count - first, true);
    } else {
        stored = std::fseek(image, track_offset() + start, SEEK_SET) == 0 &&
                 std::fwrite(d.track_buffer + start, 1, first, image) == size_t(first);
        // A span that ran past the end of the ring continues from its start.
        if (stored && count > first)
            stored = std::fwrite(d.track_buffer, 1, count - first, image) == size_t(count - first);
    }
    if (std::fflush(image) != 0) stored = false;
    const int error = errno;
    std::clearerr(image);
    if (stored) return;
    // The host took no (or not all) of the bytes. From now on the drive
    // reports the disk write protected, so that the DOS stops with its error
    // at its next write (the directory entry comes last, after the data), and
    // the ring holds again what the image really holds.
    const int drive = d.selected_drive;
    std::fprintf(stderr,
                 "tarn: cannot write to the disk image %s (%s); the drive now reports it write "
                 "protected until it is mounted again\n",
                 mounted_path[drive].c_str(), std::strerror(error));
    d.write_protect[drive] = 0x80;
    disk_load_track();
}

void disk_port_out(uint8_t value) {
    DiskController &d = disk_controller;
    int drive;
    if (value & LATCH_SELECT_0)
        drive = 0;
    else if (value & LATCH_SELECT_1)
        drive = 1;
    else {
        d.selected_drive = -1;
        d.previous_latch = value;
        return;
    }
    if (drive != d.selected_drive) {
        d.selected_drive = drive;
        disk_load_track();
    }

    step(value);

    if ((value & LATCH_WRITE_GATE) == 0) shift_in_write_bit(value);

    if ((value ^ d.previous_latch) & LATCH_WRITE_GATE) {
        if ((value & LATCH_WRITE_GATE) == 0) {
            d.half_cell = 0;
            d.write_start = d.ring_position;
        } else if (d.written_count != 0) {
            disk_store_track();
        }
        d.bit_counter = 8;
        d.written_count = 0;
    }
    d.previous_latch = value;
}

uint8_t disk_port_in(int offset) {
    DiskController &d = disk_controller;
    switch (offset) {
    case 2:
        if (d.selected_drive >= 0) d.status |= STATUS_READY;
        return d.status;
    case 1: {
        uint8_t value = 0xFF;
        if (d.bit_counter > 0) {
            if (d.status & STATUS_READY) d.bit_counter--;
            value = static_cast<uint8_t>(d.shift_register >> d.bit_counter);
        }
        if (d.bit_counter <= 0) {
            d.shift_register = d.track_buffer[d.ring_position];
            if (d.status & STATUS_READY) {
                d.bit_counter = 8;
                d.ring_position = (d.ring_position + 1) % DISK_RING_BYTES;
            }
            d.status &= ~STATUS_READY;
        }
        return value;
    }
    case 3: return d.selected_drive >= 0 ? d.write_protect[d.selected_drive] : 0xFF;
    default: return 0xFF;
    }
}

int disk_mount(int drive, const char *path) {
    if (drive < 0 || drive > 1 || path == nullptr) return 1;
    DiskController &d = disk_controller;
    disk_unmount(drive);
    d.write_protect[drive] = 0x00;
    FILE *image = media_file_open(path, "r+b");
    if (image == nullptr) {
        d.write_protect[drive] = 0x80;
        image = media_file_open(path, "rb");
    }
    if (image == nullptr) {
        d.write_protect[drive] = 0x00;
        image = media_file_open(path, "w+b");
    }
    if (image == nullptr) return 1;
    // tarn-vz put and format refuse an image held so: they would rename a
    // new file over the path, and this drive would go on writing into the
    // old one. Advisory: a lock that cannot be had changes nothing here.
    (void)flock(fileno(image), LOCK_SH | LOCK_NB);
    d.image[drive] = image;
    mounted_path[drive] = path;
    d.layout[drive] = disk_layout_of_file(image);
    std::snprintf(disk_image_name[drive], DISK_NAME_SIZE, "%s", path);
    d.head_position[drive] = 0;
    return 0;
}

void disk_unmount(int drive) {
    if (drive < 0 || drive > 1) return;
    DiskController &d = disk_controller;
    if (d.image[drive] != nullptr) std::fclose(d.image[drive]);
    d.image[drive] = nullptr;
    disk_archive_pending[drive] = 0;
    // The drive under the head reads as empty at once, not only once the
    // head moves to another track.
    if (d.selected_drive == drive) disk_load_track();
    disk_image_name[drive][0] = '\0';
}
