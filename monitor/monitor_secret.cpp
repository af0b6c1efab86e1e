/*
 * Makes the secret, keeps it in memory beside its file's path and identity, compares lines with it
 * and removes the file at the end. monitor_secret_make fills the shared variables, and until it
 * has succeeded no line matches. monitor_secret_remove empties the path and the secret again.
 */
#include "monitor/monitor_secret.h"

#include "media/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string secret;
std::string secret_path;
dev_t secret_device;
ino_t secret_inode;

bool random_bytes(uint8_t *bytes, size_t count) {
    size_t done = 0;
    // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from what
    // it has.
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    if (done == count) return true;
    // A kernel without getrandom.
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The fallback fills the whole buffer again from its start.
    done = 0;
    while (done < count) {
        const ssize_t got = read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    close(fd);
    return done == count;
}

} // namespace

std::string monitor_secret_default_path(int port) {
    const std::string name = "tarn-monitor-" + std::to_string(port) + ".secret";
    for (const char *variable : {"XDG_RUNTIME_DIR", "HOME"}) {
        const char *folder = getenv(variable);
        // A variable that is unset, empty or a relative path is passed over.
        if (folder && folder[0] == '/') return std::string(folder) + "/" + name;
    }
    return "";
}

bool monitor_secret_make(const std::string &path, std::string *error) {
    uint8_t bytes[MONITOR_SECRET_LENGTH / 2];
    if (!random_bytes(bytes, sizeof bytes)) {
        *error = "no random numbers to make a secret of";
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string made;
    for (uint8_t b : bytes) {
        // High half first: 0xA7 becomes "a7", so 32 bytes give 64 digits.
        made.push_back(digits[b >> 4]);
        made.push_back(digits[b & 15]);
    }
    OutputFile out;
    std::string why;
    FILE *file = output_file_create(out, path.c_str(), true, &why, true);
    if (!file) {
        *error = why;
        return false;
    }
    const bool written = fprintf(file, "%s\n", made.c_str()) == int(made.size() + 1);
    if (output_file_close(out, written) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        secret_device = info.st_dev;
        secret_inode = info.st_ino;
    }
    // Set only after the file was closed without error; a failure before this keeps the former
    // secret.
    secret = made;
    secret_path = path;
    return true;
}

bool monitor_secret_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool monitor_secret_matches(const std::string &line) {
    // The length test also makes an empty secret match nothing, not even an empty line.
    if (secret.size() != MONITOR_SECRET_LENGTH || line.size() != secret.size()) return false;
    unsigned difference = 0;
    // Differences are gathered without leaving early, so the time does not tell where the first
    // wrong character is.
    for (size_t i = 0; i < secret.size(); i++) difference |= unsigned(line[i] ^ secret[i]);
    return difference == 0;
}

void monitor_secret_remove() {
    if (secret_path.empty()) return;
    struct stat info;
    // Device and inode must both agree, so a file that has since replaced ours stays.
    if (lstat(secret_path.c_str(), &info) == 0 && info.st_dev == secret_device &&
        info.st_ino == secret_inode)
        unlink(secret_path.c_str());
    secret_path.clear();
    secret.clear();
}
