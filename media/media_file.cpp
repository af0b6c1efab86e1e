#include "media/media_file.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Reads up to `limit` bytes more into `bytes`; false on an error or when a
// pipe keeps the reader waiting too long. Sets *at_end at the end of the file.
bool read_some(int fd, bool regular, size_t limit, std::vector<uint8_t> &bytes, bool *at_end) {
    uint8_t chunk[8192];
    *at_end = false;
    while (limit > 0) {
        // Read first: a FIFO without a writer reads as empty at once, where
        // waiting for it would only time out.
        ssize_t got = read(fd, chunk, limit < sizeof chunk ? limit : sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN && !regular) {
            struct pollfd wait = {fd, POLLIN, 0};
            int ready = poll(&wait, 1, MEDIA_FILE_WAIT_MS);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            continue;
        }
        if (got < 0) return false;
        if (got == 0) {
            *at_end = true;
            return true;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        limit -= size_t(got);
    }
    return true;
}

} // namespace

MediaFileRead media_file_read(const char *path, size_t max_bytes, MediaFileData &data) {
    data = MediaFileData{};
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return MEDIA_FILE_READ_UNOPENABLE;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return MEDIA_FILE_READ_UNOPENABLE;
    }
    data.regular = S_ISREG(info.st_mode);
    bool at_end = false;
    // One byte past the limit tells a pipe that is too large.
    const size_t limit = data.regular ? max_bytes : max_bytes + 1;
    const bool read_ok = read_some(fd, data.regular, limit, data.bytes, &at_end);
    if (data.regular && read_ok && !at_end) {
        // Full up to the limit: whole only if nothing follows.
        uint8_t probe;
        ssize_t more = read(fd, &probe, 1);
        at_end = more == 0;
    }
    close(fd);
    if (!read_ok) {
        data.bytes.clear();
        return MEDIA_FILE_READ_FAILED;
    }
    if (!data.regular && data.bytes.size() > max_bytes) {
        data.bytes.clear();
        return MEDIA_FILE_READ_TOO_LARGE;
    }
    data.whole = at_end;
    data.size = data.regular ? static_cast<long long>(info.st_size)
                             : static_cast<long long>(data.bytes.size());
    if (data.regular && data.whole) data.size = static_cast<long long>(data.bytes.size());
    return MEDIA_FILE_READ_OK;
}

MediaFileRead media_file_read_all(const char *path, size_t max_bytes, std::vector<uint8_t> &bytes) {
    bytes.clear();
    // A larger regular file is refused by its size, before any of it is read.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > max_bytes)
        return MEDIA_FILE_READ_TOO_LARGE;
    MediaFileData data;
    MediaFileRead result = media_file_read(path, max_bytes, data);
    if (result != MEDIA_FILE_READ_OK) return result;
    if (!data.whole) return MEDIA_FILE_READ_TOO_LARGE;
    bytes.swap(data.bytes);
    return MEDIA_FILE_READ_OK;
}
