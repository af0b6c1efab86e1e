/*
 * Keeps one temporary folder per process, made on the first request and reused afterwards. Each
 * write replaces the named file there and returns a pointer into shared state, which the next
 * write may invalidate. Normal exit removes the folder, while a failed check aborts, which skips
 * exit handlers and leaves the last input on disk.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

std::string scratch;
std::string last_path;

void scratch_remove() {
    if (scratch.empty()) return;
    if (DIR *dir = opendir(scratch.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            std::string path = scratch + "/" + entry->d_name;
            // A subfolder that still holds files survives both calls, and the scratch folder then
            // stays too.
            if (std::remove(path.c_str()) != 0) rmdir(path.c_str());
        }
        closedir(dir);
    }
    rmdir(scratch.c_str());
}

} // namespace

const char *fuzz_scratch_dir() {
    if (scratch.empty()) {
        char pattern[] = "/tmp/tarn-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch = pattern;
        std::atexit(scratch_remove);
    }
    return scratch.c_str();
}

const char *fuzz_write_file(const char *name, const uint8_t *data, size_t size) {
    last_path = std::string(fuzz_scratch_dir()) + "/" + name;
    FILE *file = std::fopen(last_path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(last_path.c_str());
        std::abort();
    }
    // Opening with "wb" has already emptied the file, so zero bytes need no write.
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return last_path.c_str();
}

void fuzz_check(bool condition, const char *what) {
    if (condition) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}
