// Disk images: the input starts with a script of controller operations and
// the rest is the image. Loads, reads, writes (including spans that wrap
// round the ring) and remounts must stay inside the buffer and the file
// must receive exactly what was written.
#include "media/disk.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

// Writes one byte with the write-data protocol: a clock half then a data half
// per bit, bit 5 toggling for a 1.
void write_byte(uint8_t &latch, uint8_t byte) {
    for (int bit = 7; bit >= 0; bit--) {
        disk_port_out(latch);
        if ((byte >> bit) & 1) latch ^= 0x20;
        disk_port_out(latch);
    }
}

void check_state() {
    const DiskController &d = disk_controller;
    fuzz_check(d.ring_position >= 0 && d.ring_position < DISK_RING_BYTES, "ring position");
    fuzz_check(d.head_position[0] <= 80 && d.head_position[1] <= 80, "head position");
    fuzz_check(d.selected_drive >= -1 && d.selected_drive <= 1, "selected drive");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    size_t script = 1 + 2 * (data[0] % 32);
    if (script > size) script = size;
    const char *path = fuzz_write_file("disk.dsk", data + script, size - script);
    fuzz_check(disk_mount(0, path) == 0, "mount");
    bool mounted = true;
    fuzz_check(disk_controller.write_protect[0] == 0x00, "writable image");

    uint8_t latch = 0x50; // drive 0, gate closed
    disk_port_out(latch);
    check_state();
    for (size_t i = 1; i + 1 < script; i += 2) {
        uint8_t op = data[i];
        uint8_t arg = data[i + 1];
        switch (op % 6) {
        case 0: // a raw latch value
            latch = arg;
            disk_port_out(latch);
            break;
        case 1: disk_port_in(arg & 0x0F); break;
        case 2: // read bytes: poll then eight data reads each
            for (int n = 0; n < (arg + 1) * 16; n++) {
                disk_port_in(2);
                for (int r = 0; r < 8; r++) disk_port_in(1);
            }
            break;
        case 3: { // write a run of bytes with the gate open, then close it
            latch = static_cast<uint8_t>((latch & 0x2F) | 0x50);
            disk_port_out(latch); // drive 0 selected, gate closed
            latch &= ~0x40;
            disk_port_out(latch); // gate opens
            int start = disk_controller.write_start;
            int head = disk_controller.head_position[0];
            int count = (op >> 3) * 128 + arg + 1;
            std::vector<uint8_t> bytes(count);
            for (int n = 0; n < count; n++) {
                bytes[n] = static_cast<uint8_t>(n * 37 + arg);
                write_byte(latch, bytes[n]);
            }
            latch |= 0x40;
            disk_port_out(latch); // gate closes: the span is stored
            // The file holds the last turn of the ring, in ring order.
            int kept = count < DISK_RING_BYTES ? count : DISK_RING_BYTES;
            if (!mounted) break;
            FILE *file = std::fopen(path, "rb");
            fuzz_check(file != nullptr, "image readable");
            std::fseek(file, static_cast<long>(head) * DISK_HALF_TRACK_BYTES + start, SEEK_SET);
            for (int k = 0; k < kept; k++) {
                // Ring offset k last received byte k + R * m, the latest below count.
                int n = k + DISK_RING_BYTES * ((count - 1 - k) / DISK_RING_BYTES);
                fuzz_check(std::fgetc(file) == bytes[n], "stored byte");
            }
            std::fclose(file);
            break;
        }
        case 4: // step through phases
            for (int n = 0; n < (arg & 0x3F); n++) {
                latch = static_cast<uint8_t>((latch & 0xF0) | (1 << ((n + (arg >> 6)) & 3)));
                disk_port_out(latch);
            }
            break;
        case 5: // remount the same image, or mount a directory (refused)
            mounted = (arg & 1) == 0;
            fuzz_check(disk_mount(0, mounted ? path : fuzz_scratch_dir()) == (mounted ? 0 : 1),
                       "remount, or a directory refused");
            break;
        }
        check_state();
    }
    disk_port_out(0x00);
    disk_unmount(0);
    return 0;
}
