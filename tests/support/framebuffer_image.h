// Framebuffer pictures as PPM files (P6, 320 x 240, palette colours), for
// golden-picture tests and screenshots. Only the shown rows 0-239 are kept.
#pragma once
#include <cstdint>

constexpr int FRAMEBUFFER_IMAGE_WIDTH = 320;
constexpr int FRAMEBUFFER_IMAGE_HEIGHT = 240;
constexpr int FRAMEBUFFER_IMAGE_BYTES = FRAMEBUFFER_IMAGE_WIDTH * FRAMEBUFFER_IMAGE_HEIGHT * 3;

// Writes rows 0-239 of a Framebuffer (palette indices) as RGB. False on any
// failure, including a palette index out of range.
bool framebuffer_write_ppm(const char *path, const uint8_t *pixels);

// Reads a 320 x 240, maxval 255 P6 file into rgb (FRAMEBUFFER_IMAGE_BYTES
// bytes). False when the file is missing, short or not in that format.
bool framebuffer_read_ppm(const char *path, uint8_t *rgb);

// The number of pixels whose colour differs between the file and the
// Framebuffer's rows 0-239; -1 when the file cannot be read. When
// first_difference is given and there is a difference, it receives the
// index (y * 320 + x) of the first one.
long framebuffer_compare_ppm(const char *path, const uint8_t *pixels,
                             long *first_difference = nullptr);

// Golden pictures: with TARN_REGENERATE_GOLDEN=1 in the environment the file
// is (re)written first. Then as framebuffer_compare_ppm.
long framebuffer_check_golden(const char *path, const uint8_t *pixels,
                              long *first_difference = nullptr);
