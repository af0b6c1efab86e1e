#include "media/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

namespace {

bool write_all(int fd, const uint8_t *bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string error_text(const char *what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The bytes into the open file from its start, cut to their length.
bool write_in_place(int fd, bool regular, const uint8_t *bytes, size_t size) {
    if (regular && lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!write_all(fd, bytes, size)) return false;
    if (regular && (ftruncate(fd, static_cast<off_t>(size)) != 0 || fsync(fd) != 0)) return false;
    return true;
}

} // namespace

bool output_file_replace(const char *path, const uint8_t *bytes, size_t size,
                         std::string &message) {
    std::string target = path;
    struct stat info;
    bool exists = lstat(path, &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) == nullptr) {
            message = error_text("a link to a file that cannot be reached");
            return false;
        }
        target = resolved;
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        message = "a folder, not a file";
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a FIFO: written as it is; O_NONBLOCK so that a FIFO
        // with no reader fails instead of waiting for one.
        int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            message = error_text("cannot be opened");
            return false;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const bool written = write_in_place(fd, false, bytes, size);
        if (!written) message = error_text("cannot be written");
        if (close(fd) != 0 && written) {
            message = error_text("cannot be written");
            return false;
        }
        return written;
    }

    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        message = error_text("cannot write a temporary file beside it");
        return false;
    }
    bool keeps_owner = true;
    if (exists) {
        fchmod(fd, info.st_mode & 07777);
        struct stat made;
        if (fstat(fd, &made) != 0 || ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
                                      fchown(fd, info.st_uid, info.st_gid) != 0))
            keeps_owner = false;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool copied = write_all(fd, bytes, size) && fsync(fd) == 0;
    if (close(fd) != 0) copied = false;
    if (!copied) {
        message = error_text("cannot be written");
        unlink(temporary.c_str());
        return false;
    }
    if (!exists || (keeps_owner && info.st_nlink <= 1)) {
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            message = error_text("cannot be written");
            unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    // Other names, or an owner this user cannot give a new file: the file
    // itself takes the bytes, the complete copy beside it standing by.
    int in_place = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = in_place >= 0 && write_in_place(in_place, true, bytes, size);
    if (in_place >= 0 && close(in_place) != 0) written = false;
    if (!written) {
        message = error_text("cannot be written in place") + "; the complete new content is in " +
                  temporary;
        return false;
    }
    unlink(temporary.c_str());
    return true;
}
