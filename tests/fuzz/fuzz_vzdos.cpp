// The disk image file system on damaged images. The first byte chooses the
// image: odd, a freshly formatted disk holding two files, changed by the
// (offset, value) triples that follow; even, the rest of the input as the
// image itself. Every call must end, stay inside the image, and a file put
// must read back as written.
#include "media/vzdos_fs.h"
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    VzdosImage image;
    if (data[0] & 1) {
        vzdos_format(image);
        std::vector<uint8_t> file(400);
        for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<uint8_t>(i * 13);
        fuzz_check(vzdos_put(image, 'T', "A", 0x7AE9, file.data(), file.size()).error == VZDOS_OK,
                   "a blank disk takes a file");
        fuzz_check(vzdos_put(image, 'D', "B", 0, file.data(), 130).error == VZDOS_OK,
                   "and a second");
        // Offsets count in 2-byte steps so that they reach every track.
        for (size_t i = 1; i + 2 < size; i += 3) {
            size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) * 2 + (data[0] >> 1 & 1);
            if (at < image.bytes.size()) image.bytes[at] = data[i + 2];
        }
    } else {
        size_t n = size - 1 > static_cast<size_t>(VZDOS_IMAGE_MAX_BYTES) ? VZDOS_IMAGE_MAX_BYTES
                                                                         : size - 1;
        image.bytes.assign(data + 1, data + 1 + n);
    }

    std::vector<VzdosEntry> entries;
    if (vzdos_list(image, entries).error == VZDOS_OK) {
        fuzz_check(entries.size() <= static_cast<size_t>(VZDOS_ENTRIES), "at most 120 entries");
        for (const VzdosEntry &e : entries) {
            std::vector<uint8_t> bytes;
            vzdos_file_read(image, e, bytes);
            fuzz_check(bytes.size() <= static_cast<size_t>(VZDOS_FILE_SECTORS) * VZDOS_DATA_BYTES,
                       "no file is longer than the disk");
        }
    }
    std::vector<uint8_t> file(300);
    for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<uint8_t>(i ^ size);
    VzdosImage before = image;
    VzdosResult r = vzdos_put(image, 'B', "NEW", 0x9000, file.data(), file.size());
    if (r.error == VZDOS_OK) {
        VzdosEntry e;
        fuzz_check(vzdos_find(image, "NEW", e).error == VZDOS_OK, "a file put is found");
        std::vector<uint8_t> back;
        fuzz_check(vzdos_file_read(image, e, back).error == VZDOS_OK && back == file,
                   "a file put reads back");
    } else {
        fuzz_check(image.bytes == before.bytes, "a refused put changes nothing");
    }
    vzdos_erase(image, "A");
    vzdos_rename(image, "B", "C");
    fuzz_check(image.bytes.size() <= static_cast<size_t>(VZDOS_IMAGE_MAX_BYTES),
               "the image grows no longer than a disk");
    return 0;
}
