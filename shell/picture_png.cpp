#include "shell/picture_png.h"

#include "media/output_file.h"
#include "shell/framebuffer.h"

#include <csetjmp>
#include <png.h>

namespace {

// Kept out of the function that calls setjmp, so that no local variable
// there changes after it.
void picture_png_rows(png_structp png, const uint8_t *pixels) {
    uint8_t row[FRAMEBUFFER_WIDTH * 3];
    for (int y = 0; y < FRAMEBUFFER_SHOWN_ROWS; y++) {
        for (int x = 0; x < FRAMEBUFFER_WIDTH; x++) {
            const uint8_t index = pixels[y * FRAMEBUFFER_WIDTH + x];
            // Only 0-13 are ever stored; anything else draws black, as on screen.
            const uint32_t colour = index < PALETTE_SIZE ? palette[index] : 0;
            row[3 * x] = uint8_t(colour >> 16);
            row[3 * x + 1] = uint8_t(colour >> 8);
            row[3 * x + 2] = uint8_t(colour);
        }
        png_write_row(png, row);
    }
}

} // namespace

int picture_png_write(FILE *file, const uint8_t *pixels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return 1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    // libpng reports a failed write by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, FRAMEBUFFER_WIDTH, FRAMEBUFFER_SHOWN_ROWS, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    picture_png_rows(png, pixels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fflush(file) == 0 ? 0 : 1;
}

int picture_png_save(const char *path, const uint8_t *pixels) {
    // A half-written picture never takes the place of what the path held,
    // and a device or link that refused it is left alone.
    OutputFile out;
    FILE *file = output_file_open(out, path);
    if (file == nullptr) return 1;
    const bool written = picture_png_write(file, pixels) == 0;
    return output_file_close(out, written);
}
