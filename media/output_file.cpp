#include "media/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *output_file_open(OutputFile &out, const char *path) {
    out = OutputFile{};
    out.path = path;
    struct stat info;
    const bool exists = lstat(path, &info) == 0;
    if (!exists || S_ISREG(info.st_mode)) {
        for (int attempt = 0; attempt < 100; attempt++) {
            std::string temporary =
                out.path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) break; // a folder that takes no new file: write in place
            if (exists) (void)fchmod(fd, info.st_mode & 07777);
            out.file = fdopen(fd, "wb");
            if (out.file == nullptr) {
                close(fd);
                unlink(temporary.c_str());
                return nullptr;
            }
            out.temporary = temporary;
            return out.file;
        }
    }
    out.file = std::fopen(path, "wb");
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
