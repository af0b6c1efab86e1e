/*
 * Plays scripted keys through the file browser and the menu, then checks the screens, the chosen
 * path and the effect on memory, tape name or drives. A script has to be complete before the
 * browser or menu is started, because that call works through it and returns at the end; screens
 * captured on the way are read afterwards by number, starting at 0. Entries occupy screen rows 3
 * to 18 and the listing's path row 19. Other tests call the directory listing directly, without
 * the screen.
 */
#include "machine/memory.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "ui/dir_listing.h"
#include "ui/file_actions.h"
#include "ui_fixture.h"
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int RETURN = 40, ESCAPE = 41, DOWN = 81, UP = 82;

class BrowserTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        unlink("tarn.cfg"); // only the test's own files in the listing
    }
};

// The files are made out of order and in mixed case. Sorted by bytes, with directories first, the
// list is ".", "..", "GAMES", "A.VZ", "b.vz", and the tests count their key presses by it.
void make_games_directory() {
    write_file("b.vz", {1});
    write_file("A.VZ", {2});
    std::filesystem::create_directory("GAMES");
    write_file("GAMES/x.vz", {3});
}

// The row of the highlighted entry: its first cell is on a green ground.
int highlighted_entry_row(const uint8_t *pixels) {
    // Stays -1 when no row is highlighted. The search goes on after a hit so that a second
    // highlighted row is noticed.
    int found = -1;
    for (int row = 3; row <= 18; row++)
        if (screen_row_highlight(pixels, row)[0] == '#') {
            EXPECT_EQ(found, -1) << "two highlighted rows";
            found = row;
        }
    return found;
}

struct Choice {
    bool picked;
    std::string dir;
    std::string name;
};

Choice run_browser(const char *title = "LOAD VZ") {
    // The buffers start with a known text so that a test can tell whether the browser wrote to
    // them.
    char dir[DIR_PATH_MAX + 1] = "untouched";
    char name[DIR_NAME_MAX + 1] = "untouched";
    const bool picked = browser_choose_file(dir, name, title);
    return {picked, dir, name};
}

TEST_F(BrowserTest, ListsDirectoriesFirstThenFilesByTheirBytes) {
    make_games_directory();
    script_capture();
    script_press(ESCAPE);
    run_browser("LOAD VZ");
    const uint8_t *shown = capture(0);
    // Seven letters centred in 40 columns leave 33 free, so 16 spaces go in front.
    EXPECT_EQ(screen_row_trimmed(shown, 0), std::string(16, ' ') + "LOAD VZ");
    EXPECT_EQ(screen_row_highlight(shown, 0), std::string(40, '#'));
    // The padding puts "<DIR>" at column 30 whatever the length of the name: 1 + 29, 2 + 28 and 5
    // + 25.
    EXPECT_EQ(screen_row_trimmed(shown, 3), std::string(".").append(29, ' ').append("<DIR>"));
    EXPECT_EQ(screen_row_trimmed(shown, 4), std::string("..").append(28, ' ').append("<DIR>"));
    EXPECT_EQ(screen_row_trimmed(shown, 5), std::string("GAMES").append(25, ' ').append("<DIR>"));
    EXPECT_EQ(screen_row_trimmed(shown, 6), "A.VZ");
    EXPECT_EQ(screen_row_trimmed(shown, 7), "B.VZ"); // stored as b.vz
    EXPECT_EQ(screen_row_trimmed(shown, 8), "");
    // The highlight covers 20 cells; "<DIR>" keeps the normal colours.
    EXPECT_EQ(screen_row_highlight(shown, 3), std::string(20, '#') + std::string(20, '.'));
    EXPECT_EQ(screen_row_trimmed(shown, 19), ".");
    EXPECT_EQ(screen_row_highlight(shown, 19), std::string(40, '#'));
}

TEST_F(BrowserTest, ReturnOnAFilePicksTheListingPathAndName) {
    make_games_directory();
    // From "." this passes ".." and "GAMES" and stops on "A.VZ".
    script_press(DOWN, 3);
    script_press(RETURN);
    const Choice choice = run_browser();
    EXPECT_TRUE(choice.picked);
    EXPECT_EQ(choice.dir, ".");
    EXPECT_EQ(choice.name, "A.VZ");
    EXPECT_EQ(script_remaining(), 1);
}

TEST_F(BrowserTest, EscapeWritesNeitherOutputAndClearsTheScreen) {
    make_games_directory();
    // Escape is pressed with a file highlighted, so a highlight alone must not count as a choice.
    script_press(DOWN, 4);
    script_press(ESCAPE);
    const Choice choice = run_browser();
    EXPECT_FALSE(choice.picked);
    EXPECT_EQ(choice.dir, "untouched");
    EXPECT_EQ(choice.name, "untouched");
    for (int row = 0; row < 20; row++) EXPECT_EQ(screen_row_trimmed(framebuffer.pixels, row), "");
    EXPECT_EQ(framebuffer.pixels[5 * 320 + 5], 9);
}

TEST_F(BrowserTest, EntersADirectoryAndItsParentWithoutShorteningThePath) {
    make_games_directory();
    script_press(DOWN, 2);
    script_press(RETURN); // GAMES
    script_capture();
    script_press(DOWN);
    script_press(RETURN); // ..
    script_capture();
    // The highlight starts again at the first entry after a change of directory, so the way to
    // "A.VZ" is three steps once more.
    script_press(DOWN, 3);
    script_press(RETURN); // A.VZ, seen from ./GAMES/..
    const Choice choice = run_browser();
    EXPECT_EQ(screen_row_trimmed(capture(0), 19), "./GAMES");
    EXPECT_EQ(screen_row_trimmed(capture(0), 5), "X.VZ");
    EXPECT_EQ(highlighted_entry_row(capture(0)), 3);
    EXPECT_EQ(screen_row_trimmed(capture(1), 19), "./GAMES/..");
    EXPECT_EQ(highlighted_entry_row(capture(1)), 3);
    EXPECT_TRUE(choice.picked);
    EXPECT_EQ(choice.dir, "./GAMES/..");
    EXPECT_EQ(choice.name, "A.VZ");
}

TEST_F(BrowserTest, ScrollsOneRowAtATime) {
    // 18 files and "." and "..": 20 entries.
    for (int i = 0; i < 18; i++) write_file(std::string("F").append(std::to_string(100 + i)), {0});
    // The list is four entries longer than the 16 rows. Sixteen steps reach entry 16, "F114", one
    // past the first screenful, so the view moves by one and ".." becomes the top row.
    script_press(DOWN, 16);
    script_capture(); // 0
    // Fifteen steps back reach the top row without moving the view; the highlight travels within
    // the screen first.
    script_press(UP, 15);
    script_capture(); // 1
    script_press(UP);
    script_capture(); // 2
    // The highlight is already on the first entry, so this press must change nothing.
    script_press(UP);
    script_capture(); // 3
    // More presses than entries: the highlight has to stop at entry 19, "F117", with entry 4,
    // "F102", in the top row.
    script_press(DOWN, 40);
    script_capture(); // 4
    script_press(ESCAPE);
    run_browser();
    EXPECT_EQ(highlighted_entry_row(capture(0)), 18);
    EXPECT_EQ(screen_row_trimmed(capture(0), 3).substr(0, 2), "..");
    EXPECT_EQ(screen_row_trimmed(capture(0), 18), "F114");

    EXPECT_EQ(highlighted_entry_row(capture(1)), 3);
    EXPECT_EQ(screen_row_trimmed(capture(1), 3).substr(0, 2), "..");

    EXPECT_EQ(highlighted_entry_row(capture(2)), 3);
    EXPECT_EQ(screen_row_trimmed(capture(2), 3).substr(0, 3), ".  ");
    EXPECT_EQ(screen_row_trimmed(capture(3), 3).substr(0, 3), ".  ");

    // The last entry stays in the bottom row.
    EXPECT_EQ(highlighted_entry_row(capture(4)), 18);
    EXPECT_EQ(screen_row_trimmed(capture(4), 18), "F117");
    EXPECT_EQ(screen_row_trimmed(capture(4), 3), "F102");
}

TEST_F(BrowserTest, DownOnTheLastEntryOfAShortListDoesNothing) {
    write_file("ONLY", {0});
    // The list has three entries, so two presses reach "ONLY" in row 5 and the other three must
    // have no effect.
    script_press(DOWN, 5);
    script_capture();
    script_press(ESCAPE);
    run_browser();
    EXPECT_EQ(highlighted_entry_row(capture(0)), 5);
    EXPECT_EQ(screen_row_trimmed(capture(0), 5), "ONLY");
}

// An entry whose status cannot be taken (a dangling link) is left out; the
// rest of the directory lists as usual.
TEST_F(BrowserTest, AnEntryWhoseStatusFailsIsLeftOut) {
    write_file("GOOD", {0});
    write_file("ALSO", {0});
    ASSERT_EQ(symlink("nowhere", "LINK"), 0); // stat follows it and fails
    ASSERT_EQ(symlink("GOOD", "TO-GOOD"), 0); // a sound link is listed
    DirListing listing = {};
    dir_listing_open_sorted(&listing, ".");
    // The two directory entries, two files and the sound link; the dangling one is not counted.
    ASSERT_EQ(listing.count, 5);
    EXPECT_STREQ(listing.path, ".");
    const char *names[] = {".", "..", "ALSO", "GOOD", "TO-GOOD"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(listing.entries[i].name, names[i]) << i;
    dir_listing_close(&listing);

    script_capture();
    // Counts on the dangling link being absent: "..", "ALSO", "GOOD".
    script_press(DOWN, 3);
    script_press(RETURN);
    const Choice choice = run_browser();
    EXPECT_TRUE(choice.picked);
    EXPECT_EQ(choice.name, "GOOD");
    EXPECT_EQ(screen_row_trimmed(capture(0), 5), "ALSO");
    EXPECT_EQ(screen_row_trimmed(capture(0), 7), "TO-GOOD");
    EXPECT_EQ(screen_row_trimmed(capture(0), 8), "");
    EXPECT_EQ(screen_row_trimmed(capture(0), 19), ".");
}

TEST_F(BrowserTest, ADirectoryWhoseEntriesWouldHaveOverlongPathsListsAsEmpty) {
    // "./" and 255 characters: room for "/." but not for "/..".
    const std::string long_name(255, 'D');
    std::filesystem::create_directory(long_name);
    script_press(DOWN, 2);
    script_press(RETURN);
    script_capture();
    // Return on an empty list must do nothing; the Escape after it then ends the browser without a
    // choice.
    script_press(RETURN);
    script_press(ESCAPE);
    const Choice choice = run_browser();
    EXPECT_FALSE(choice.picked);
    EXPECT_EQ(screen_row_trimmed(capture(0), 3), "");
    EXPECT_EQ(screen_row_trimmed(capture(0), 19), "");

    DirListing listing = {};
    dir_listing_open_sorted(&listing, ("./" + long_name).c_str());
    EXPECT_EQ(listing.count, 0);
    EXPECT_STREQ(listing.path, "");
}

TEST_F(BrowserTest, ListingFailures) {
    DirListing listing = {};
    dir_listing_open_sorted(&listing, "no-such-directory");
    EXPECT_EQ(listing.count, 0);
    EXPECT_STREQ(listing.path, "");
    // A path that leaves no room for "/" and a name.
    std::string deep = ".";
    while (deep.size() < 257) deep += "/.";
    dir_listing_open_sorted(&listing, deep.c_str());
    EXPECT_EQ(listing.count, 0);
    EXPECT_STREQ(listing.path, "");
    dir_listing_open_sorted(&listing, std::string(300, 'p').c_str());
    EXPECT_EQ(listing.count, 0);
    EXPECT_STREQ(listing.path, "");
}

TEST_F(BrowserTest, ListingBuildsEntryPaths) {
    std::filesystem::create_directory("D");
    write_file("D/f", {0});
    DirListing listing = {};
    dir_listing_open_sorted(&listing, "./D");
    ASSERT_EQ(listing.count, 3);
    EXPECT_STREQ(listing.path, "./D");
    EXPECT_STREQ(listing.entries[0].path, "./D/.");
    EXPECT_TRUE(listing.entries[1].is_dir);
    EXPECT_STREQ(listing.entries[2].path, "./D/f");
    EXPECT_STREQ(listing.entries[2].name, "f");
    EXPECT_FALSE(listing.entries[2].is_dir);
    dir_listing_close(&listing);
    // Closing resets the count and the pointer, and the same listing is then opened again for the
    // root.
    EXPECT_EQ(listing.count, 0);
    EXPECT_EQ(listing.entries, nullptr);

    dir_listing_open_sorted(&listing, "/");
    ASSERT_GT(listing.count, 1);
    // The root already ends in a slash, so joining must not add a second one.
    EXPECT_STREQ(listing.entries[0].path, "/.");
    dir_listing_close(&listing);
}

TEST(DirEntryCompareTest, DirectoriesFirstThenUnsignedBytes) {
    struct Case {
        const char *a;
        bool a_dir;
        const char *b;
        bool b_dir;
        int sign;
    };
    // The byte 0xE9 has to sort after "z"; compared as signed characters it would be negative and
    // come first. A name that is the beginning of another sorts before it.
    const Case cases[] = {
        {".", true, "..", true, -1},     {"Z", false, "a", false, -1},
        {"zz", true, "A", false, -1},    {"A", false, "zz", true, 1},
        {"\xE9", false, "z", false, 1},  {"same", false, "same", false, 0},
        {"ab", false, "abc", false, -1},
    };
    for (const Case &c : cases) {
        DirEntry a = {}, b = {};
        strcpy(a.name, c.a);
        strcpy(b.name, c.b);
        a.is_dir = c.a_dir;
        b.is_dir = c.b_dir;
        const int result = dir_entry_compare(&a, &b);
        // Reduces the result to -1, 0 or 1, since its sign is what matters and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(BrowserTest, FileActionsPassTheJoinedPathOrNothingOnEscape) {
    write_file("TAPE.wav", {0});
    strcpy(cassette_file_name, "before");
    script_press(ESCAPE);
    // The action is called directly, so the menu is marked as open by hand; the action has to
    // close it after Escape as well as after a choice.
    menu_active = 1;
    menu_action_load_cassette();
    EXPECT_STREQ(cassette_file_name, "before");
    EXPECT_EQ(menu_active, 0);

    // The first script ended with Escape, so a new one is started for the second call.
    script_begin();
    script_press(DOWN, 2);
    script_press(RETURN);
    menu_active = 1;
    menu_action_load_cassette();
    // The directory "." and the name are joined with a slash.
    EXPECT_STREQ(cassette_file_name, "./TAPE.wav");
    EXPECT_EQ(menu_active, 0);
}

// DISK > MOUNT DRIVE 2 mounts the chosen image in the second drive only.
TEST_F(BrowserTest, MountDriveTwoMountsTheSecondDrive) {
    write_file("B.DSK", std::vector<uint8_t>(2480, 0));
    // Both drives are emptied first so that the null checks below tell which one was filled.
    disk_unmount(0);
    disk_unmount(1);
    // Walks through the menus to the item; the presses that follow are meant for the browser it
    // opens.
    script_walk({"FILE", "DISK", "MOUNT DRIVE 2"});
    script_press(DOWN, 2);
    script_press(RETURN);
    menu_active = 1;
    menu_run();
    EXPECT_NE(disk_controller.image[1], nullptr);
    EXPECT_EQ(disk_controller.image[0], nullptr);
    disk_unmount(1);
}

} // namespace

namespace {

// A ".VZ" file: 24-byte header (type at 21, start address at 22) and the bytes.
std::vector<uint8_t> snapshot(uint16_t start, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> file(24 + bytes.size(), 0);
    file[21] = 0xF0;
    // The start address is stored low byte first: 0x9000 becomes 0x00, 0x90.
    file[22] = static_cast<uint8_t>(start);
    file[23] = static_cast<uint8_t>(start >> 8);
    std::copy(bytes.begin(), bytes.end(), file.begin() + 24);
    return file;
}

// A zip archive of several programs is a folder in the browser: entered with
// Return, its files listed after "..", the one chosen loaded from it.
TEST_F(BrowserTest, AnArchiveOfSeveralFilesIsBrowsedAsAFolder) {
    // Cleared so that a value left in memory beforehand cannot pass for the loaded program.
    std::memset(main_memory.bytes + 0x9000, 0, 4);
    // the file chosen is extracted inside the test's folder
    const std::string tmpdir = std::filesystem::current_path().string();
    setenv("TMPDIR", tmpdir.c_str(), 1);
    // Both programs load at the same address with different bytes, so the byte found there tells
    // which was loaded.
    const std::vector<uint8_t> a = snapshot(0x9000, {0x11, 0x11}),
                               b = snapshot(0x9000, {0x22, 0x22});
    int error = 0;
    zip_t *z = zip_open("PACK.ZIP", ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // libzip does not copy these buffers and reads them when the archive is closed, so `a` and `b`
    // have to live until then.
    zip_file_add(z, "A.VZ", zip_source_buffer(z, a.data(), a.size(), 0), 0);
    zip_file_add(z, "B.VZ", zip_source_buffer(z, b.data(), b.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    DirListing listing = {};
    dir_listing_open_sorted(&listing, "./PACK.ZIP");
    // An archive has no "." entry: ".." and the two files make three.
    ASSERT_EQ(listing.count, 3);
    EXPECT_STREQ(listing.entries[0].name, "..");
    EXPECT_TRUE(listing.entries[0].is_dir);
    // Going up from the archive leads to the directory that holds it. A file inside is named by
    // the archive's path, a colon and its own name.
    EXPECT_STREQ(listing.entries[0].path, ".");
    EXPECT_STREQ(listing.entries[2].path, "./PACK.ZIP:B.VZ");
    EXPECT_FALSE(listing.entries[2].is_dir);
    dir_listing_close(&listing);

    script_walk({"FILE", "LOAD VZ"});
    script_press(DOWN, 2); // ".", "..", then the archive among the folders
    script_press(RETURN);
    // Lands on "B.VZ", the second file, so that loading simply the first one would be noticed.
    script_press(DOWN, 2); // "..", "A.VZ", "B.VZ"
    script_press(RETURN);
    menu_active = 1;
    menu_run();
    unsetenv("TMPDIR");
    EXPECT_EQ(main_memory.bytes[0x9000], 0x22);
}

TEST_F(BrowserTest, LoadVzFromTheMenuPutsTheSnapshotInMemory) {
    std::memset(main_memory.bytes + 0x9000, 0, 4);
    write_file("GAME.VZ", snapshot(0x9000, {0xDE, 0xAD, 0xBE, 0xEF}));
    script_walk({"FILE", "LOAD VZ"});
    script_capture(); // the browser
    script_press(DOWN, 2);
    script_press(RETURN);
    menu_active = 1;
    menu_run();
    EXPECT_EQ(screen_row_trimmed(capture(0), 0), std::string(16, ' ') + "LOAD VZ");
    EXPECT_EQ(main_memory.bytes[0x9000], 0xDE);
    // The last of the four bytes shows that the whole body was copied, not just its beginning.
    EXPECT_EQ(main_memory.bytes[0x9003], 0xEF);
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(script_overrun, 0);
}

TEST_F(BrowserTest, LoadVzOfAFileThatCannotBeOpenedLeavesTheMachineAsItWas) {
    // A socket: listed as a file, but it cannot be opened, even by root.
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "SOCKET");
    // Binding creates the socket's entry in the current directory, where the browser lists it
    // after "." and "..".
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    main_memory.bytes[0x9000] = 0x5A;
    const uint8_t *before = main_memory.bytes;
    // The whole memory is copied, so a change at any address shows, not just one where a program
    // would load.
    std::vector<uint8_t> copy(before, before + sizeof main_memory.bytes);
    script_walk({"FILE", "LOAD VZ"});
    script_press(DOWN, 2);
    script_press(RETURN);
    menu_active = 1;
    menu_run(); // still here: the process was not ended
    close(server);
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(std::memcmp(copy.data(), main_memory.bytes, copy.size()), 0);
}

TEST_F(BrowserTest, EscapeInAFileActionSkipsItsOperation) {
    write_file("GAME.VZ", snapshot(0x9000, {0x11}));
    // Differs from the byte in the file, so a load despite Escape would turn it into 0x11.
    main_memory.bytes[0x9000] = 0x22;
    script_walk({"FILE", "LOAD VZ"});
    script_press(DOWN, 2);
    script_press(ESCAPE);
    menu_active = 1;
    menu_run();
    EXPECT_EQ(main_memory.bytes[0x9000], 0x22);
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(script_overrun, 0);
}

} // namespace
