#include "media/media_file.h"

#include <sys/stat.h>

FILE *media_file_open(const char *path, const char *mode) {
    FILE *file = std::fopen(path, mode);
    if (file == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
