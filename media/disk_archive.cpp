// Disk images from archives, written beside them.
#include "media/disk_archive.h"

#include "media/archive.h"
#include "media/disk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Mounts plain and archived disk images, and gives an archived one a file of its own before it is
// written. disk_mount_any sends an image from an archive to disk_archive_mount, which raises the
// drive's pending flag; disk_store_track sees the flag, calls disk_archive_move_out and then
// fetches the image handle again, as it may have been replaced.
uint8_t disk_archive_pending[2];

namespace {

std::string archive_of[2];
std::string member_of[2];

} // namespace

int disk_archive_mount(int drive, const char *extracted, const std::string &archive) {
    // Mounting unmounts the drive first, which clears the pending flag, so the flag is set only
    // afterwards.
    if (disk_mount(drive, extracted) != 0) return 1;
    archive_of[drive] = archive;
    member_of[drive] = extracted;
    disk_archive_pending[drive] = 1;
    return 0;
}

void disk_archive_move_out(int drive) {
    // Cleared before the copying, so a failed move is tried and reported once, not at every write.
    disk_archive_pending[drive] = 0;
    FILE *image = disk_controller.image[drive];
    if (image == nullptr) return;
    std::string beside;
    int fd = -1;
    if (archive_beside_name(archive_of[drive], member_of[drive], beside))
        fd = open(beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    FILE *copy = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    bool ok = copy != nullptr && std::fseek(image, 0, SEEK_SET) == 0;
    char chunk[8192];
    while (ok) {
        size_t got = std::fread(chunk, 1, sizeof chunk, image);
        if (got == 0) {
            ok = !std::ferror(image);
            break;
        }
        ok = std::fwrite(chunk, 1, got, copy) == got;
    }
    // Flushing shows a full disk while the old image is still open to fall back on.
    ok = ok && std::fflush(copy) == 0;
    std::clearerr(image);
    if (!ok) {
        if (copy != nullptr) {
            std::fclose(copy);
            std::remove(beside.c_str());
        } else if (fd >= 0) {
            close(fd);
        }
        std::fprintf(stderr,
                     "tarn: cannot write a copy of the disk image beside %s; the machine's "
                     "writes to it are lost at the exit\n",
                     archive_of[drive].c_str());
        return;
    }
    std::fclose(image);
    disk_controller.image[drive] = copy;
    std::fprintf(stderr, "tarn: the disk image from %s is written to %s\n",
                 archive_of[drive].c_str(), beside.c_str());
}

int disk_mount_any(int drive, const char *given) {
    std::string path, archive;
    if (!archive_resolve(given, path, archive)) return 1;
    if (archive.empty()) return disk_mount(drive, given);
    return disk_archive_mount(drive, path.c_str(), archive);
}
