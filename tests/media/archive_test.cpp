// Zip archives made here: each loads its file or gives one clear line, and
// nothing is written outside the test's folder.
#include "media/archive.h"
#include "media/disk.h"
#include "media/disk_archive.h"
#include "tests/media/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <zip.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// make_zip looks at the last character of name, so it must not be empty; for a folder the other
// two fields are ignored.
struct Member {
    std::string name; // ending '/' for a folder
    Bytes bytes;
    bool stored;
};

// An ASSERT here leaves only this helper, and the calling test goes on. An existing file at path
// is replaced.
void make_zip(const std::string &path, const std::vector<Member> &members) {
    int error = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Member &m : members) {
        if (m.name.back() == '/') {
            ASSERT_GE(zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves ownership with the caller: libzip keeps only the pointer and
        // reads the bytes in zip_close, so members must live until then.
        zip_source_t *source = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
        zip_int64_t index = zip_file_add(z, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(z);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                                 m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The result is 21 + 3 + 3000 = 3024 bytes; fill alone tells two of them apart, which lets a test
// see which member was extracted.
Bytes snapshot_bytes(uint8_t fill) {
    // Sized first: growing the magic's 8 bytes draws GCC 12's false
    // out-of-bounds alarm.
    Bytes b(21, 0);
    const char magic[] = "VZF0GAME";
    std::copy(magic, magic + 8, b.begin());
    b.push_back(0xF1);
    b.push_back(0x00);
    b.push_back(0x80);
    b.insert(b.end(), 3000, fill); // enough to compress
    return b;
}

// Patches every 4-byte size field of the central directory and the local
// headers to `size`.
void declare_size(Bytes &zip, uint32_t size) {
    // 46 bytes is the fixed length of a central record, so the bound keeps both patches inside the
    // buffer. A local header near the end is not missed, as a central record follows it.
    for (size_t i = 0; i + 46 <= zip.size(); i++) {
        // Offset 24 holds the uncompressed size, low byte first: 1 << 30 becomes 00 00 00 40. The
        // compressed size at offset 20 keeps its true value.
        if (std::memcmp(&zip[i], "PK\1\2", 4) == 0)
            for (int k = 0; k < 4; k++) zip[i + 24 + k] = static_cast<uint8_t>(size >> (8 * k));
        // In a local header the same field sits two bytes earlier.
        if (std::memcmp(&zip[i], "PK\3\4", 4) == 0)
            for (int k = 0; k < 4; k++) zip[i + 22 + k] = static_cast<uint8_t>(size >> (8 * k));
    }
}

class Archive : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        fs::create_directories("work/tmp");
        previous_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        // Absolute, so the extracted paths can be compared with it as a prefix.
        setenv("TMPDIR", (fs::current_path() / "work/tmp").c_str(), 1);
    }
    void TearDown() override {
        // An empty string stands for a variable that was not set. The environment belongs to the
        // whole process, so it is put back for the tests that follow.
        if (previous_tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previous_tmpdir.c_str(), 1);
        ScratchDir::TearDown();
    }
    std::string previous_tmpdir;
};

TEST_F(Archive, EachArchiveLoadsItsFileOrGivesOneLine) {
    const Bytes one = snapshot_bytes(0x11), two = snapshot_bytes(0x22);
    fs::create_directories("work/a");
    make_zip("work/deflated.zip", {{"game.vz", one, false}});
    make_zip("work/stored.zip", {{"GAME.VZ", one, true}});
    make_zip("work/several.zip",
             {{"b.vz", two, false}, {"a.vz", one, false}, {"readme.doc", Bytes(10, 'x'), false}});
    make_zip("work/folder.zip", {{"games/", {}, false}, {"games/inner.vz", two, false}});
    make_zip("work/climbing.zip", {{"../evil.vz", one, false}, {"/abs.vz", one, false}});
    Bytes empty = {'P', 'K', 5, 6};
    empty.resize(22, 0); // the end record alone
    file_write("work/empty.zip", empty);
    Bytes damaged = file_read("work/stored.zip");
    // Breaks the signature of the central record (its third byte goes from 1 to 9), while the
    // member's data stays whole.
    for (size_t i = 0; i + 4 <= damaged.size(); i++)
        if (std::memcmp(&damaged[i], "PK\1\2", 4) == 0) damaged[i + 2] = 9;
    file_write("work/damaged.zip", damaged);
    // Four real bytes under a declared gigabyte: the refusal has to come from the declared size.
    make_zip("work/huge.zip", {{"big.vz", Bytes(4, 0), true}});
    Bytes huge = file_read("work/huge.zip");
    declare_size(huge, 1u << 30);
    file_write("work/huge.zip", huge);

    // A name after the colon picks a member, without regard to case or folder; with no name the
    // choice is alphabetical, a.vz although b.vz was added first.
    const struct {
        const char *given;
        const Bytes *expected; // nullptr: refused
        const char *message;   // a part of the one line on stderr; "" for none
    } cases[] = {
        {"work/deflated.zip", &one, ""},
        {"work/stored.zip", &one, ""},
        {"work/several.zip", &one, "taking a.vz; it also holds b.vz"},
        {"work/several.zip:b.vz", &two, ""},
        {"work/several.zip:B.VZ", &two, ""},
        {"work/several.zip:readme.doc", nullptr, "holds no loadable file named readme.doc"},
        {"work/folder.zip", &two, ""},
        {"work/folder.zip:inner.vz", &two, ""},
        {"work/climbing.zip", nullptr, "holds no loadable file"},
        {"work/empty.zip", nullptr, "holds no loadable file"},
        {"work/damaged.zip", nullptr, "not a readable zip archive"},
        {"work/huge.zip", nullptr, "larger than"},
    };
    for (const auto &c : cases) {
        std::string path, archive;
        testing::internal::CaptureStderr();
        bool ok = archive_resolve(c.given, path, archive);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.expected != nullptr) << c.given << ": " << err;
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.given << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "") << c.given;
        }
        if (ok) {
            EXPECT_EQ(file_read(path), *c.expected) << c.given;
            // With no colon, find gives npos and substr keeps the whole of given;
            // work/several.zip:b.vz is cut to work/several.zip.
            EXPECT_EQ(archive, std::string(c.given).substr(0, std::string(c.given).find(':')));
            EXPECT_EQ(path.find((fs::current_path() / "work/tmp").string()), 0u) << path;
        }
    }
    // Nothing landed outside the test's folder, nor beside the archives.
    EXPECT_FALSE(fs::exists("evil.vz"));
    EXPECT_FALSE(fs::exists("../evil.vz"));
    EXPECT_FALSE(fs::exists("/abs.vz"));
    for (const auto &entry : fs::directory_iterator("work"))
        EXPECT_TRUE(entry.path().extension() == ".zip" || entry.path().filename() == "tmp" ||
                    entry.path().filename() == "a")
            << entry.path();
    // A plain file, and a name with a colon that is no archive, are themselves.
    file_write("work/plain:x.vz", one);
    std::string path, archive;
    EXPECT_TRUE(archive_resolve("work/plain:x.vz", path, archive));
    EXPECT_EQ(path, "work/plain:x.vz");
    EXPECT_EQ(archive, "");
}

TEST_F(Archive, TooManyEntriesAreRefusedBeforeAnyIsRead) {
    int error = 0;
    zip_t *z = zip_open("many.zip", ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // The names differ because libzip refuses a second entry of the same name. The entries are
    // empty, since 5000 of them pass the limit of 4096 by number alone.
    for (int i = 0; i < 5000; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "f%06d.vz", i);
        zip_file_add(z, name, zip_source_buffer(z, nullptr, 0, 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
    std::string path, archive;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(archive_resolve("many.zip", path, archive));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("more than 4096 entries"), std::string::npos) << err;
}

// The folder does not exist, so the name is built from the two paths alone: the archive's folder
// and stem, a hyphen, then the last part of the other path.
TEST(ArchiveBeside, TheNameBesideTheArchiveIsNew) {
    std::string beside;
    ASSERT_TRUE(archive_beside_name("/no/such/dir/Game Pack.zip", "/tmp/x/DISK1.DSK", beside));
    EXPECT_EQ(beside, "/no/such/dir/Game Pack-DISK1.DSK");
}

} // namespace

namespace {

// A disk image from an archive: read from the extracted copy, and at the
// machine's first write copied beside the archive, which stays as it was.
TEST_F(Archive, ADiskImageFromAnArchiveIsWrittenBesideIt) {
    Bytes image(99184, 0);
    // Byte 0 is 0x00 and byte 100 is 700 mod 256 = 188, so the track check below cannot pass on a
    // blank buffer.
    for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 7);
    make_zip("pack.zip", {{"disks/GAME.DSK", image, false}});
    const Bytes zip_before = file_read("pack.zip");
    ASSERT_EQ(disk_mount_any(0, "pack.zip"), 0);
    disk_port_out(0x10 | 0x40); // drive 0 selected: track 0 loaded
    EXPECT_EQ(disk_controller.track_buffer[100], image[100]);
    EXPECT_FALSE(fs::exists("pack-GAME.DSK"));

    // one byte 0xFF written at the ring's start
    uint8_t latch = 0x10;
    disk_port_out(latch); // the gate opens
    // Each bit takes two port writes; flipping 0x20 between them makes it a 1. Eight flips give
    // 0xFF and bring latch back to 0x10.
    for (int bit = 7; bit >= 0; bit--) {
        disk_port_out(latch);
        latch ^= 0x20;
        disk_port_out(latch);
    }
    testing::internal::CaptureStderr();
    // Raising 0x40 closes the gate, and the changed track goes to disk here: the copy and its
    // message come from this call.
    disk_port_out(latch | 0x40);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tarn: the disk image from pack.zip is written to pack-GAME.DSK\n");
    Bytes beside = file_read("pack-GAME.DSK");
    ASSERT_EQ(beside.size(), image.size());
    EXPECT_EQ(beside[0], 0xFF);
    EXPECT_TRUE(std::equal(beside.begin() + 1, beside.end(), image.begin() + 1));
    EXPECT_EQ(file_read("pack.zip"), zip_before);
    disk_unmount(0);
    // Clears the selection in the global controller, so the port write after the next mount
    // selects drive 0 afresh.
    disk_controller.selected_drive = -1;

    // Mounted again, a second copy goes beside the first, never over it.
    ASSERT_EQ(disk_mount_any(0, "pack.zip:game.dsk"), 0);
    disk_port_out(0x10 | 0x40);
    latch = 0x10;
    disk_port_out(latch);
    // No flip of 0x20 this time, so eight 0 bits: the second copy starts with 0x00 where the first
    // has 0xFF.
    for (int bit = 7; bit >= 0; bit--) {
        disk_port_out(latch);
        disk_port_out(latch);
    }
    testing::internal::CaptureStderr();
    disk_port_out(latch | 0x40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: the disk image from pack.zip is written to pack-GAME-1.DSK\n");
    EXPECT_EQ(file_read("pack-GAME.DSK"), beside);
    EXPECT_EQ(file_read("pack-GAME-1.DSK")[0], 0x00);
    disk_unmount(0);
    disk_controller.selected_drive = -1;
}

} // namespace
