/*
 * Gives each test its own folder under /tmp as the working directory and removes it afterwards,
 * and adds small file helpers. TearDown relies on previous_dir and dir being set only after their
 * step succeeded, so a SetUp that stopped early is undone just as far as it got.
 */
#include "tests/media/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return std::remove(path);
}

} // namespace

void ScratchDir::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_dir = cwd;
    char pattern[] = "/tmp/tarn-media-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void ScratchDir::TearDown() {
    if (!previous_dir.empty()) {
        EXPECT_EQ(chdir(previous_dir.c_str()), 0);
    }
    if (!dir.empty()) {
        chmod(dir.c_str(), 0700);
        // Contents go before their folder, since remove takes only empty ones, and links are
        // deleted rather than followed.
        nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void file_write(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

// A missing file reads as empty; file_exists tells the two apart.
std::vector<uint8_t> file_read(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

bool file_exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void file_make_sparse(const std::string &path, const std::vector<uint8_t> &head, long long size) {
    file_write(path, head);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}
