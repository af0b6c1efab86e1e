/*
 * Converts pictures of palette indices to RGB, stores them as P6 files and compares them with such
 * files. Writing and comparing share one conversion, so differences are judged by colour and not
 * by index. The reader takes a single picture size and sample depth, which lets the comparison
 * walk two buffers of equal length. The golden check may rewrite its file first, then goes through
 * the same comparison.
 */
#include "tests/support/framebuffer_image.h"

#include "shell/framebuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stops at the first index outside the palette, leaving rgb partly filled; the callers then drop
// the buffer.
bool to_rgb(const uint8_t *pixels, uint8_t *rgb) {
    for (int i = 0; i < FRAMEBUFFER_IMAGE_WIDTH * FRAMEBUFFER_IMAGE_HEIGHT; ++i) {
        if (pixels[i] >= PALETTE_SIZE) return false;
        uint32_t colour = palette[pixels[i]];
        // A palette entry holds red, green and blue from bit 16 down: 0x123456 becomes the bytes
        // 0x12, 0x34, 0x56.
        rgb[i * 3] = uint8_t(colour >> 16);
        rgb[i * 3 + 1] = uint8_t(colour >> 8);
        rgb[i * 3 + 2] = uint8_t(colour);
    }
    return true;
}

// Skips whitespace and '#' comments, then reads one decimal number.
bool read_header_number(FILE *file, long *value) {
    int ch = std::fgetc(file);
    for (;;) {
        if (ch == '#') {
            while (ch != '\n' && ch != EOF) ch = std::fgetc(file);
        } else if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            ch = std::fgetc(file);
        } else {
            break;
        }
    }
    // The end of the file fails here too, since EOF is negative.
    if (ch < '0' || ch > '9') return false;
    long number = 0;
    while (ch >= '0' && ch <= '9') {
        number = number * 10 + (ch - '0');
        // Checking after every digit keeps the next multiplication far from overflow, however long
        // the run of digits is.
        if (number > 100000) return false;
        ch = std::fgetc(file);
    }
    // Exactly one whitespace byte ends the number.
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return false;
    *value = number;
    return true;
}

} // namespace

bool framebuffer_write_ppm(const char *path, const uint8_t *pixels) {
    std::vector<uint8_t> rgb(FRAMEBUFFER_IMAGE_BYTES);
    // Converting before the file is opened means that a bad index leaves an existing file
    // untouched.
    if (!to_rgb(pixels, rgb.data())) return false;
    FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", FRAMEBUFFER_IMAGE_WIDTH,
                           FRAMEBUFFER_IMAGE_HEIGHT) > 0;
    ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    // fclose comes first in the expression so that it runs even after a failed write; its result
    // also catches data that could not be flushed.
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

bool framebuffer_read_ppm(const char *path, uint8_t *rgb) {
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    long width = 0, height = 0, maxval = 0;
    bool ok = std::fgetc(file) == 'P' && std::fgetc(file) == '6' &&
              read_header_number(file, &width) && read_header_number(file, &height) &&
              read_header_number(file, &maxval) && width == FRAMEBUFFER_IMAGE_WIDTH &&
              height == FRAMEBUFFER_IMAGE_HEIGHT && maxval == 255;
    ok = ok && std::fread(rgb, 1, FRAMEBUFFER_IMAGE_BYTES, file) == size_t(FRAMEBUFFER_IMAGE_BYTES);
    // Trailing bytes mean the file is not what it claims to be.
    ok = ok && std::fgetc(file) == EOF;
    std::fclose(file);
    return ok;
}

long framebuffer_compare_ppm(const char *path, const uint8_t *pixels, long *first_difference) {
    std::vector<uint8_t> expected(FRAMEBUFFER_IMAGE_BYTES);
    std::vector<uint8_t> actual(FRAMEBUFFER_IMAGE_BYTES);
    if (!framebuffer_read_ppm(path, expected.data())) return -1;
    // An index outside the palette gives -1 as well, just as an unreadable file does.
    if (!to_rgb(pixels, actual.data())) return -1;
    long count = 0;
    for (long i = 0; i < FRAMEBUFFER_IMAGE_WIDTH * FRAMEBUFFER_IMAGE_HEIGHT; ++i) {
        // The three bytes are compared together, so a pixel that differs in several channels
        // counts once.
        if (std::memcmp(&expected[i * 3], &actual[i * 3], 3) != 0) {
            if (count == 0 && first_difference) *first_difference = i;
            ++count;
        }
    }
    return count;
}

long framebuffer_check_golden(const char *path, const uint8_t *pixels, long *first_difference) {
    const char *regenerate = std::getenv("TARN_REGENERATE_GOLDEN");
    if (regenerate && std::strcmp(regenerate, "1") == 0) {
        if (!framebuffer_write_ppm(path, pixels)) return -1;
    }
    return framebuffer_compare_ppm(path, pixels, first_difference);
}
