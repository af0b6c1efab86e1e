// The shown picture (Framebuffer rows 0-239) as a 320 x 240 PNG file in the
// palette's colours, 8-bit RGB.
#pragma once
#include <cstdint>
#include <cstdio>

// pixels: the Framebuffer's palette indices, at least 320 x 240 of them.
// 0 on success, 1 on failure.
int picture_png_write(FILE *file, const uint8_t *pixels);
// Creates or replaces the file at path; a regular file that could not be
// finished is removed again.
int picture_png_save(const char *path, const uint8_t *pixels);
