#include "media/output_file.h"

#include <cerrno>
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
