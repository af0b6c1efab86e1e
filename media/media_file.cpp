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

MediaFileRead media_file_read_all(const char *path, size_t max_bytes, std::vector<uint8_t> &bytes) {
    bytes.clear();
    FILE *file = media_file_open(path, "rb");
    if (file == nullptr) return MEDIA_FILE_READ_UNOPENABLE;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > max_bytes) {
        std::fclose(file);
        return MEDIA_FILE_READ_TOO_LARGE;
    }
    // Pipes and devices report no size: read in steps and stop past the limit.
    uint8_t chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + got > max_bytes) {
            std::fclose(file);
            bytes.clear();
            return MEDIA_FILE_READ_TOO_LARGE;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        bytes.clear();
        return MEDIA_FILE_READ_FAILED;
    }
    return MEDIA_FILE_READ_OK;
}
