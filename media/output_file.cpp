#include "media/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A new file beside out.path, made with create_mode and then given `mode`
// (that of the file it is to replace; 0 for none). False, with errno, when
// the folder takes no new file.
bool open_temporary_beside(OutputFile &out, mode_t create_mode, mode_t mode) {
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temporary =
            out.path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        if (mode != 0) (void)fchmod(fd, mode & 07777);
        out.file = fdopen(fd, "wb");
        if (out.file == nullptr) {
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            errno = error;
            return false;
        }
        out.temporary = temporary;
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace

FILE *output_file_open(OutputFile &out, const char *path) {
    out = OutputFile{};
    out.path = path;
    struct stat info;
    const bool exists = lstat(path, &info) == 0;
    if (!exists || S_ISREG(info.st_mode)) {
        if (open_temporary_beside(out, 0666, exists ? info.st_mode : 0)) return out.file;
        // A folder that takes no new file: write in place.
    }
    out.file = std::fopen(path, "wb");
    return out.file;
}

FILE *output_file_create(OutputFile &out, const char *path, bool replace, std::string *why,
                         bool private_file) {
    out = OutputFile{};
    out.path = path;
    struct stat info;
    const bool exists = lstat(path, &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        *why = "it is a symbolic link";
        return nullptr;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        *why = "it is a folder";
        return nullptr;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        *why = "it is not a regular file";
        return nullptr;
    }
    if (exists && !replace) {
        *why = "it exists";
        return nullptr;
    }
    // A private file is never readable by others, not even while it is made.
    const mode_t create_mode = private_file ? 0600 : 0666;
    const mode_t mode = private_file ? 0 : exists ? info.st_mode : 0;
    if (!open_temporary_beside(out, create_mode, mode)) {
        *why = std::string("cannot make a file beside it: ") + std::strerror(errno);
        return nullptr;
    }
    return out.file;
}

int output_file_close(OutputFile &out, bool written) {
    if (out.file == nullptr) return 1;
    if (std::fclose(out.file) != 0) written = false;
    out.file = nullptr;
    if (out.temporary.empty()) return written ? 0 : 1;
    // Only the file this run made is ever removed.
    if (!written || std::rename(out.temporary.c_str(), out.path.c_str()) != 0) {
        unlink(out.temporary.c_str());
        return 1;
    }
    return 0;
}
