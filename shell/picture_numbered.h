// F12's pictures: tarn-0001.png, tarn-0002.png, ... in the working
// directory, each under the next free number; an existing file is never
// overwritten.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int PICTURE_NAME_SIZE = 24;
constexpr int32_t PICTURE_LAST_NUMBER = 99999999;

// Creates the file of the first number from *next_number on that is not
// taken, and returns it open for writing with its name in name; *next_number
// is then the number after it. nullptr when no file could be created (name
// then holds the last name tried).
FILE *picture_numbered_create(int32_t *next_number, char (&name)[PICTURE_NAME_SIZE]);
// The same numbering for other files (the sound recordings' "wav"): the
// extension is given without its dot, three letters at most.
FILE *numbered_file_create(int32_t *next_number, char (&name)[PICTURE_NAME_SIZE],
                           const char *extension);

// Saves the Framebuffer's picture under the next free number; 0 on success.
int picture_numbered_save(const uint8_t *pixels, int32_t *next_number,
                          char (&name)[PICTURE_NAME_SIZE]);
