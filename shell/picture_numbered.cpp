/*
 * Tries numbered names until one can be newly created, then writes the PNG into that file and
 * removes it if writing or closing fails.
 */
#include "shell/picture_numbered.h"

#include "shell/picture_png.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FILE *picture_numbered_create(int32_t *next_number, char (&name)[PICTURE_NAME_SIZE]) {
    return numbered_file_create(next_number, name, "png");
}

FILE *numbered_file_create(int32_t *next_number, char (&name)[PICTURE_NAME_SIZE],
                           const char *extension) {
    // Still empty on return when the numbers had already run out, which picture_keys_scan tests.
    name[0] = '\0';
    if (*next_number < 1) *next_number = 1;
    while (*next_number <= PICTURE_LAST_NUMBER) {
        // Four digits are a minimum: 7 gives tarn-0007.png, 12345 gives tarn-12345.png; the
        // longest name takes 18 bytes with its terminator.
        snprintf(name, sizeof name, "tarn-%04d.%.3s", int(*next_number), extension);
        (*next_number)++;
        // Created only if it does not exist yet, so that nothing is
        // overwritten even by a file that appears meanwhile.
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            FILE *file = fdopen(fd, "wb");
            if (file == nullptr) {
                close(fd);
                remove(name);
            }
            return file;
        }
        // Only a taken name leads to the next number; any other error ends the search.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

int picture_numbered_save(const uint8_t *pixels, int32_t *next_number,
                          char (&name)[PICTURE_NAME_SIZE]) {
    FILE *file = picture_numbered_create(next_number, name);
    if (file == nullptr) return 1;
    int failed = picture_png_write(file, pixels);
    if (fclose(file) != 0) failed = 1;
    if (failed) remove(name);
    return failed;
}
