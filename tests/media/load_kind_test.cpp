/*
 * Checks how a path to load is sorted into a kind, using small byte images built in memory and
 * written into the fixture's temporary folder. The table test sets content, extension and size
 * clues against each other through load_kind_detect, and a second test covers paths that cannot be
 * read. The last test splits the work in two, media_file_read for the bytes and load_kind_of for
 * the verdict, because a pipe gives its bytes only once.
 */
#include "media/load_kind.h"
#include "media/media_file.h"
#include "tests/media/scratch_dir.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// The size field holds 36 because RIFF counts the bytes after its first eight: 44 - 8 = 36. The
// rest is zeros, so only the tags at the front mark these 44 bytes as a WAV.
Bytes wav() {
    Bytes b = text("RIFF");
    b.insert(b.end(), {36, 0, 0, 0});
    Bytes rest = text("WAVEfmt ");
    b.insert(b.end(), rest.begin(), rest.end());
    b.resize(44, 0);
    return b;
}

// Four bytes of magic are copied whatever they hold, so a magic with zero bytes works, while the
// name ends at its first zero and must fit the 17 bytes from 4 to 20, before the type at 21. The
// start address is little-endian, 0xE9 then 0x7A for 0x7AE9, and two body bytes make 26 in all.
Bytes snapshot(const char *magic, uint8_t type, const char *name = "HELLO") {
    Bytes b(24, 0);
    std::memcpy(b.data(), magic, 4);
    std::memcpy(b.data() + 4, name, std::strlen(name));
    b[21] = type;
    b[22] = 0xE9;
    b[23] = 0x7A;
    b.push_back(0);
    b.push_back(0);
    return b;
}

class LoadKindDetect : public ScratchDir {};

TEST_F(LoadKindDetect, ContentThenExtensionThenWeakerClues) {
    const Bytes listing = text("10 PRINT \"HI\"\r\n20 GOTO 10\r\n");
    const Bytes prose = text("Just some notes, no line numbers.\n");
    // 40 tracks of 2480 bytes make 99200. The same zeros count as a disk under the name "image"
    // but as a snapshot under "old.vz", since the extension outranks the size.
    const Bytes disk(99200, 0);
    struct Case {
        const char *name;
        Bytes content;
        LoadKind kind;
    };
    const Case cases[] = {
        // Content that names its kind, whatever the extension says.
        {"prog.vz", snapshot("VZF0", 0xF0), LOAD_KIND_SNAPSHOT},
        {"prog.bas", snapshot("VZF0", 0xF0), LOAD_KIND_SNAPSHOT},
        {"game.dsk", snapshot("VZF1", 0xF1), LOAD_KIND_SNAPSHOT},
        {"tape.wav", wav(), LOAD_KIND_WAV},
        {"tape.vz", wav(), LOAD_KIND_WAV},
        {"prog.bas", listing, LOAD_KIND_BASIC_TEXT},
        {"prog.vz", listing, LOAD_KIND_BASIC_TEXT},
        {"PROG", listing, LOAD_KIND_BASIC_TEXT},
        {"prog.wav", text("\xEF\xBB\xBF\n\n  10 CLS\n"), LOAD_KIND_BASIC_TEXT},
        // The extension, in any case, when the content names nothing.
        {"notes.TXT", prose, LOAD_KIND_BASIC_TEXT},
        {"empty.Bas", {}, LOAD_KIND_BASIC_TEXT},
        {"odd.vz", Bytes(30, 0x01), LOAD_KIND_SNAPSHOT},
        {"old.vz", disk, LOAD_KIND_SNAPSHOT},
        {"blank.DSK", {}, LOAD_KIND_DISK},
        {"noise.wav", Bytes(100, 0x80), LOAD_KIND_WAV},
        {"archive.tar.dsk", Bytes(10, 1), LOAD_KIND_DISK},
        // Weaker clues last: whole tracks, a header without its magic.
        {"image", disk, LOAD_KIND_DISK},
        {"image.img", Bytes(2480, 0xE5), LOAD_KIND_DISK},
        {"long.img", Bytes(42 * 2480, 0), LOAD_KIND_UNKNOWN},
        {"odd.img", Bytes(2481, 0), LOAD_KIND_UNKNOWN},
        {"program", snapshot("  \0\0", 0xF0), LOAD_KIND_SNAPSHOT},
        {"program", snapshot("  \0\0", 0x20), LOAD_KIND_UNKNOWN},
        {"program", snapshot("\0\0\0\0", 0xF1, "A\x01"), LOAD_KIND_UNKNOWN},
        {"program", Bytes(20, 0), LOAD_KIND_UNKNOWN},
        {"notes", prose, LOAD_KIND_UNKNOWN},
        {"dot.", listing, LOAD_KIND_BASIC_TEXT},
        {"vz", Bytes(5, 0), LOAD_KIND_UNKNOWN},
    };
    int i = 0;
    for (const Case &c : cases) {
        // A folder per case, so equal names do not clash.
        std::string folder = "case" + std::to_string(i++);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::string path = folder + "/" + c.name;
        file_write(path, c.content);
        EXPECT_EQ(load_kind_detect(path.c_str()), c.kind) << path;
    }
}

TEST_F(LoadKindDetect, MissingAndUnreadableAreUnknown) {
    // The extension alone would say snapshot; a file that cannot be read gets no kind from its
    // name.
    EXPECT_EQ(load_kind_detect("missing.vz"), LOAD_KIND_UNKNOWN);
    EXPECT_EQ(load_kind_detect(""), LOAD_KIND_UNKNOWN);
    ASSERT_EQ(mkdir("folder.bas", 0700), 0);
    EXPECT_EQ(load_kind_detect("folder.bas"), LOAD_KIND_UNKNOWN);
    // Longer than Linux allows for a name (255) or a path (4096), so opening it fails.
    std::string long_name(5000, 'a');
    EXPECT_EQ(load_kind_detect((long_name + ".vz").c_str()), LOAD_KIND_UNKNOWN);
    file_write("locked.vz", snapshot("VZF0", 0xF0));
    ASSERT_EQ(chmod("locked.vz", 0), 0);
    // Root reads any file; then the lock proves nothing.
    if (access("locked.vz", R_OK) != 0) {
        EXPECT_EQ(load_kind_detect("locked.vz"), LOAD_KIND_UNKNOWN);
    }
}

TEST(LoadKindName, NamesForMessages) {
    EXPECT_STREQ(load_kind_name(LOAD_KIND_SNAPSHOT), "snapshot");
    EXPECT_STREQ(load_kind_name(LOAD_KIND_BASIC_TEXT), "BASIC listing");
    EXPECT_STREQ(load_kind_name(LOAD_KIND_WAV), "cassette recording");
    EXPECT_STREQ(load_kind_name(LOAD_KIND_DISK), "disk image");
    EXPECT_STREQ(load_kind_name(LOAD_KIND_UNKNOWN), "unknown");
}

// Files are read once: a pipe's bytes are not used up by a first look, and
// a FIFO that nobody writes to reads as empty instead of blocking.
TEST_F(LoadKindDetect, PipesAreReadOnceAndNeverBlock) {
    ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);
    MediaFileData data;
    ASSERT_EQ(media_file_read("nobody.fifo", 4096, data), MEDIA_FILE_READ_OK);
    EXPECT_TRUE(data.bytes.empty());
    EXPECT_TRUE(data.whole);
    EXPECT_FALSE(data.regular);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "10 PRINT 1\n";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    // With the write end closed the reader meets the end of the data after 11 bytes rather than
    // waiting for more.
    close(fds[1]);
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    ASSERT_EQ(media_file_read(path.c_str(), 4096, data), MEDIA_FILE_READ_OK);
    close(fds[0]);
    EXPECT_EQ(std::string(data.bytes.begin(), data.bytes.end()), text);
    // The verdict comes from the bytes already in hand; the pipe is drained and its descriptor
    // closed, so the path could not be read again.
    EXPECT_EQ(load_kind_of(path.c_str(), data.bytes.data(), data.bytes.size(), data.size),
              LOAD_KIND_BASIC_TEXT);

    // A regular file larger than the limit gives its start, marked so.
    file_write("big.wav", Bytes(5000, 1));
    ASSERT_EQ(media_file_read("big.wav", 4096, data), MEDIA_FILE_READ_OK);
    EXPECT_EQ(data.bytes.size(), 4096u);
    EXPECT_FALSE(data.whole);
    EXPECT_EQ(data.size, 5000);
}

} // namespace
