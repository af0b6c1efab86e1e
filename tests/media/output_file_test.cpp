// Files the user names as new, or as to be replaced: written beside and
// renamed, never through a link, never into what is not a regular file.
#include "media/output_file.h"
#include "tests/media/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes OLD = {'o', 'l', 'd'};
const Bytes NEW = {'n', 'e', 'w', '!'};

// lstat reports a link itself, not its target, which the S_ISLNK checks depend on. A missing path
// gives 0, which matches no file type.
mode_t mode_of(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0 ? info.st_mode : 0;
}

// Writes NEW through output_file_create; the reason when it was refused.
std::string write_new(const char *path, bool replace, bool private_file = false) {
    OutputFile out;
    std::string why;
    FILE *file = output_file_create(out, path, replace, &why, private_file);
    if (!file) return why;
    // The outcome of the write decides what output_file_close does: true puts the new file in
    // place, false discards it.
    const bool written = fwrite(NEW.data(), 1, NEW.size(), file) == NEW.size();
    return output_file_close(out, written) == 0 ? "" : "close failed";
}

class OutputFileCreate : public ScratchDir {};

TEST_F(OutputFileCreate, RefusesWhatItMustNotReplace) {
    file_write("old", OLD);
    ASSERT_EQ(symlink("old", "link"), 0);
    // Writing through this link would create "nowhere", so its absence at the end shows that the
    // link was not followed.
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    struct Case {
        const char *path;
        bool replace;
        const char *why;
    };
    const std::vector<Case> cases = {
        {"old", false, "it exists"},
        {"link", true, "it is a symbolic link"},
        {"dangling", true, "it is a symbolic link"},
        {"pipe", true, "it is not a regular file"},
        {"folder", true, "it is a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(write_new(c.path, c.replace), c.why);
    }
    // "link" points here too, so the old bytes also show that nothing was written through it.
    EXPECT_EQ(file_read("old"), OLD);
    EXPECT_TRUE(S_ISLNK(mode_of("link")));
    EXPECT_TRUE(S_ISLNK(mode_of("dangling")));
    EXPECT_FALSE(file_exists("nowhere"));
    EXPECT_TRUE(S_ISFIFO(mode_of("pipe")));
}

TEST_F(OutputFileCreate, WritesNewAndReplacesWhenAsked) {
    EXPECT_EQ(write_new("fresh", false), "");
    EXPECT_EQ(file_read("fresh"), NEW);

    file_write("old", OLD);
    // Set outright, so the umask has no say; the replacement has to take over 0640 although it is
    // a new file under the old name.
    chmod("old", 0640);
    EXPECT_EQ(write_new("old", true), "");
    EXPECT_EQ(file_read("old"), NEW);
    EXPECT_EQ(mode_of("old") & 0777, 0640u);

    // A private file is the owner's only, whatever the old one allowed.
    file_write("secret", OLD);
    chmod("secret", 0644);
    EXPECT_EQ(write_new("secret", true, true), "");
    EXPECT_EQ(mode_of("secret") & 0777, 0600u);
}

TEST_F(OutputFileCreate, AFailedWriteLeavesTheOldFile) {
    file_write("old", OLD);
    OutputFile out;
    std::string why;
    FILE *file = output_file_create(out, "old", true, &why);
    ASSERT_NE(file, nullptr) << why;
    fputs("half", file);
    // Closing with false reports failure even though the text itself was accepted, and the old
    // bytes must still be there whole.
    EXPECT_NE(output_file_close(out, false), 0);
    EXPECT_EQ(file_read("old"), OLD);
    // out.temporary still holds the name after the close, so a failing unlink shows that the
    // half-written file was removed.
    EXPECT_EQ(unlink(out.temporary.c_str()), -1); // gone already
}

} // namespace
