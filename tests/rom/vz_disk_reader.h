// A sector of a disk image in the machine's format, found by its marks as
// the disk facts describe them: written independently of the DOS ROM, so
// that the tests check the DOS against the format rather than itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int VZ_TRACK_BYTES = 2480;

// The 128 data bytes of the sector, empty when it is not found.
inline std::vector<uint8_t> vz_image_sector(const std::vector<uint8_t> &img, int track,
                                            int sector) {
    size_t base = static_cast<size_t>(track) * VZ_TRACK_BYTES;
    for (size_t i = base; i + 8 < base + VZ_TRACK_BYTES && i + 8 < img.size(); i++) {
        if (img[i] != 0xFE || img[i + 1] != 0xE7 || img[i + 2] != 0x18 || img[i + 3] != 0xC3 ||
            img[i + 4] != track || img[i + 5] != sector)
            continue;
        for (size_t j = i + 7; j < i + 20 && j + 132 < img.size(); j++)
            if (img[j] == 0xC3 && img[j + 1] == 0x18 && img[j + 2] == 0xE7 && img[j + 3] == 0xFE)
                return {img.begin() + static_cast<long>(j) + 4,
                        img.begin() + static_cast<long>(j) + 132};
    }
    return {};
}

// A file's bytes, following the links from its first sector.
inline std::vector<uint8_t> vz_image_file(const std::vector<uint8_t> &img, int track, int sector) {
    std::vector<uint8_t> out;
    for (int n = 0; n < 640 && track; n++) {
        auto s = vz_image_sector(img, track, sector);
        if (s.size() != 128) break;
        out.insert(out.end(), s.begin(), s.begin() + 126);
        track = s[126];
        sector = s[127];
    }
    return out;
}
