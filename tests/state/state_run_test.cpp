// The real tarn, headless, in fresh processes: a run of N frames saved with
// --save-state and taken up again with --state for M frames ends with the
// same machine and the same picture as one run of N + M frames, for a table
// of programs (BASIC, a program on the frame interrupt, the speaker, the
// cassette, the disk controller).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/state/state_fixture.h"

namespace {

// A file that cannot be opened gives an empty vector, not a failure, so a test that needs the
// contents has to check for that itself.
std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// An 8-bit mono 22050 Hz tape of a tone whose pitch changes every so often.
std::vector<uint8_t> tape_bytes() {
    // The header is 44 bytes, with numbers stored low byte first: 0x22, 0x56 is 0x5622, or 22050,
    // given once as the sample rate and once as the byte rate, which are equal for one 8-bit
    // channel. The size fields at offsets 4 and 40 hold zero here.
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  0,   0,   0,    0,    'W', 'A', 'V',
                                'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                1,   0,   0x22, 0x56, 0,   0,   0x22, 0x56, 0,   0,   1,
                                0,   8,   0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
    for (int i = 0; i < 22050 * 20; i++) {
        // The period is the number of samples between level changes. It grows by one every 3000
        // samples from 6 to 14 and then starts again. At 6 a full cycle is 12 samples, about 1837
        // Hz; at 14 it is 28 samples, about 787 Hz.
        const int period = 6 + (i / 3000) % 9;
        wav.push_back((i / period) % 2 ? 220 : 30);
    }
    return wav;
}

// Gives a test its own temporary directory and runs the program inside it as a child process. File
// names passed as arguments are therefore relative to that directory, and a state passes from one
// run to the next through files there.
class StateRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tarn-state-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The tests that flip a ROM bit do it in this copy, so the source image stays as it was
        // for the others.
        write_file(dir + "/vzrom.v20", read_file(TARN_ROM_IMAGE));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Returns the exit status of the child, or 128 plus the signal number when a signal ended it,
    // so a crash cannot pass for status 0 or 1. Status 126 means that the directory could not be
    // entered, 127 that the program could not be executed.
    int run(const std::vector<std::string> &args, const char *input = "/dev/null") {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child leaves with _exit on failure, because a plain exit would run the exit
            // handlers and flush the stdio buffers it inherited from the test process.
            if (chdir(dir.c_str()) != 0) _exit(126);
            FILE *in = std::freopen(input, "r", stdin);
            (void)in;
            // Both outputs are appended to, so the text of several runs in one test piles up. A
            // test that cares about particular runs removes stderr.txt before them.
            FILE *err = std::freopen("stderr.txt", "a", stderr);
            FILE *out = std::freopen("stdout.txt", "a", stdout);
            (void)err;
            (void)out;
            unsetenv("DISPLAY");
            // SDL finds no driver of this name, so a run that tried to open a window or a sound
            // device would not reach the real ones.
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            // In a build with AddressSanitizer a leak report would change the exit status that the
            // tests compare.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char *> argv = {const_cast<char *>(TARN_BINARY),
                                        const_cast<char *>("--headless")};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(TARN_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<uint8_t> stream(const std::string &name) {
        return state_fixture_unpack(read_file(dir + "/" + name));
    }

    std::string dir;
};

// The resume test runs `before` frames, then `after` more from the saved state. The replay test
// uses `before` alone and leaves `after` at 0.
struct ProgramCase {
    const char *name;
    std::vector<std::string> input; // how the program gets in
    int before, after;              // frames
};

TEST_F(StateRun, ARunTakenUpFromItsStateEndsAsTheRunThatWentOn) {
    const std::string programs = TARN_STATE_PROGRAMS;
    // The cassette program stores what it reads at 26624 into 256 bytes from 28672 on, round and
    // round, so the moment of each read leaves its mark in memory and a shift in tape position can
    // show up in the comparison.
    const ProgramCase cases[] = {
        {"BASIC", {"--type", "10 I=I+1:PRINT I;:SOUND 20+I AND 15,1\n20 GOTO 10\nRUN\n"}, 400, 120},
        {"frame interrupt", {"--load", programs + "/state_hook.vz"}, 200, 77},
        {"speaker", {"--load", programs + "/state_beeper.vz"}, 200, 63},
        {"cassette",
         {"--load", "tape.wav", "--type",
          "10 POKE 28672+I,PEEK(26624):I=I+1 AND 255\n20 GOTO 10\nRUN\n"},
         700,
         90},
        {"disk controller", {"--load", programs + "/state_disk.vz", "-d", "disk.dsk"}, 200, 71},
    };
    write_file(dir + "/tape.wav", tape_bytes());
    std::vector<uint8_t> disk(2480 * 40);
    // 29 is odd, so any 256 bytes in a row within a block differ, and the second term shifts each
    // block of 2480: the first three begin with 0, 241 and 226. Data read from the wrong place is
    // thus unlikely to look right.
    for (size_t i = 0; i < disk.size(); i++) disk[i] = uint8_t(i * 29 + i / 2480);
    write_file(dir + "/disk.dsk", disk);

    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first = c.input;
        for (const char *a : {"--frames", "", "--save-state", "saved.state"}) first.push_back(a);
        // The empty string pushed above holds the place of the frame count. With four arguments
        // added, it is the third from the end.
        first[first.size() - 3] = std::to_string(c.before);
        ASSERT_EQ(run(first), 0);

        // No program, typed text, tape or disk is named here: whatever the machine needs to go on
        // has to come out of the saved state.
        ASSERT_EQ(run({"--state", "saved.state", "--frames", std::to_string(c.after),
                       "--save-state", "taken_up.state", "--screenshot", "taken_up.png"}),
                  0);

        std::vector<std::string> whole = c.input;
        // The uninterrupted run covers the same total, for instance 400 + 120 = 520 frames for
        // BASIC.
        for (const std::string &a : {std::string("--frames"), std::to_string(c.before + c.after),
                                     std::string("--save-state"), std::string("whole.state"),
                                     std::string("--screenshot"), std::string("whole.png")})
            whole.push_back(a);
        ASSERT_EQ(run(whole), 0);

        const std::vector<uint8_t> taken_up = stream("taken_up.state");
        ASSERT_FALSE(taken_up.empty());
        // If the program had stood still between the two states, the equality checked next would
        // prove little.
        EXPECT_FALSE(stream("saved.state") == taken_up) << "the program moved on";
        EXPECT_TRUE(taken_up == stream("whole.state")) << "the machines differ";
        EXPECT_TRUE(read_file(dir + "/taken_up.png") == read_file(dir + "/whole.png"))
            << "the pictures differ";
    }
    // The disk image was only read.
    EXPECT_TRUE(read_file(dir + "/disk.dsk") == disk);
}

std::string text_of(const std::vector<uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A run recorded with --record-input and replayed with --replay: the same
// machine and picture at the recording's end and halfway through.
TEST_F(StateRun, AReplayRepeatsItsRecording) {
    const std::string programs = TARN_STATE_PROGRAMS;
    const ProgramCase cases[] = {
        {"typed BASIC", {"--type", "10 I=I+1:PRINT I;\n20 GOTO 10\nRUN\n"}, 300, 0},
        {"a program loaded", {"--load", programs + "/state_hook.vz"}, 160, 0},
        {"a tape played",
         {"--load", "tape.wav", "--type",
          "10 POKE 28672+I,PEEK(26624):I=I+1 AND 255\n20 GOTO 10\nRUN\n"},
         800,
         0},
        {"disk controller", {"--load", programs + "/state_disk.vz", "-d", "disk.dsk"}, 200, 0},
    };
    write_file(dir + "/tape.wav", tape_bytes());
    std::vector<uint8_t> disk(2480 * 40);
    for (size_t i = 0; i < disk.size(); i++) disk[i] = uint8_t(i * 31 + i / 2480);
    write_file(dir + "/disk.dsk", disk);
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> recorded = c.input;
        for (const std::string &a :
             {std::string("--frames"), std::to_string(c.before), std::string("--record-input"),
              std::string("run.inp"), std::string("--save-state"), std::string("recorded.state"),
              std::string("--screenshot"), std::string("recorded.png")})
            recorded.push_back(a);
        ASSERT_EQ(run(recorded), 0);
        // The halfway picture comes from a separate run that neither records nor replays, so it is
        // independent of both mechanisms.
        std::vector<std::string> half = c.input;
        for (const std::string &a : {std::string("--frames"), std::to_string(c.before / 2),
                                     std::string("--screenshot"), std::string("half.png")})
            half.push_back(a);
        ASSERT_EQ(run(half), 0);

        // The earlier runs wrote to this file too; from here on it holds the messages of the two
        // replays.
        std::filesystem::remove(dir + "/stderr.txt");
        // No frame count is given, so the replay has to find its end in the recording for its
        // state to match the one saved at the recording's last frame.
        ASSERT_EQ(run({"--replay", "run.inp", "--save-state", "replayed.state", "--screenshot",
                       "replayed.png"}),
                  0);
        ASSERT_EQ(run({"--replay", "run.inp", "--frames", std::to_string(c.before / 2),
                       "--screenshot", "replayed_half.png"}),
                  0);
        EXPECT_TRUE(stream("replayed.state") == stream("recorded.state")) << "the machines differ";
        EXPECT_TRUE(read_file(dir + "/replayed.png") == read_file(dir + "/recorded.png"));
        EXPECT_TRUE(read_file(dir + "/replayed_half.png") == read_file(dir + "/half.png"));
        EXPECT_EQ(text_of(read_file(dir + "/stderr.txt")).find("differs"), std::string::npos)
            << text_of(read_file(dir + "/stderr.txt"));
    }
    // The disk image was only read.
    EXPECT_TRUE(read_file(dir + "/disk.dsk") == disk);
}

// A recording whose keys were changed after a point: the replay says that it
// differs, at the first second's check after that point.
TEST_F(StateRun, AReplayThatDiffersNamesTheFrame) {
    ASSERT_EQ(run({"--type", "PRINT 11111*3\nPRINT 22222*3\n", "--frames", "400", "--record-input",
                   "run.inp"}),
              0);
    const std::vector<uint8_t> file = read_file(dir + "/run.inp");
    std::vector<uint8_t> events = state_fixture_unpack(file);
    ASSERT_FALSE(events.empty());
    // The first key event after frame 150 loses its key.
    size_t at = 0;
    uint64_t changed_frame = 0;
    // An event is a kind byte, an 8-byte frame number and a 4-byte payload size, both low byte
    // first, then the payload. The 13 header bytes have to fit before they are read; an event with
    // a 5-byte payload moves `at` on by 18.
    while (at + 13 <= events.size()) {
        const uint8_t kind = events[at];
        uint64_t frame = 0;
        for (int i = 0; i < 8; i++) frame |= uint64_t(events[at + 1 + i]) << (8 * i);
        uint32_t size = 0;
        for (int i = 0; i < 4; i++) size |= uint32_t(events[at + 9 + i]) << (8 * i);
        // changed_frame is still 0 until an event has been altered, which limits the change to the
        // first match.
        if (kind == 1 && frame > 150 && changed_frame == 0) {
            bool any_key = false;
            // A payload made up of 0xFF bytes holds no key, so wiping it would change nothing; the
            // search goes on to an event with some other byte.
            for (uint32_t i = 0; i < size; i++) any_key |= events[at + 13 + i] != 0xFF;
            if (any_key) {
                // The payload keeps its length, so the sizes and positions of the later events
                // still hold.
                std::fill(events.begin() + long(at + 13), events.begin() + long(at + 13 + size),
                          0xFF);
                changed_frame = frame;
            }
        }
        at += 13 + size;
    }
    ASSERT_GT(changed_frame, 0u) << "a key after frame 150";
    std::vector<uint8_t> tampered = state_fixture_pack(events, 1);
    // The packing helper makes a state file, so its first 8 bytes are replaced by those of the
    // real recording.
    std::copy(file.begin(), file.begin() + 8, tampered.begin()); // the recording's magic
    write_file(dir + "/tampered.inp", tampered);

    std::filesystem::remove(dir + "/stderr.txt");
    ASSERT_EQ(run({"--replay", "tampered.inp"}), 0);
    const std::string err = text_of(read_file(dir + "/stderr.txt"));
    const size_t where = err.find("differs from its recording at frame ");
    ASSERT_NE(where, std::string::npos) << err;
    // 36 is the length of the message text searched for above, so the number starts right behind
    // it.
    const long frame = std::atol(err.c_str() + where + 36);
    EXPECT_EQ(frame % 50, 0) << err;
    EXPECT_GE(frame, long(changed_frame)) << err;
    // With the multiple of 50 required above, a key changed at frame 160 allows 200 or 250 as the
    // reported frame.
    EXPECT_LE(frame, long(changed_frame) + 100) << err;

    // Another ROM: refused before it starts.
    std::vector<uint8_t> rom = read_file(dir + "/vzrom.v20");
    // A single flipped bit makes it another ROM; the recording itself is the unaltered one from
    // the start of this test.
    rom[7] ^= 0x40;
    write_file(dir + "/vzrom.v20", rom);
    std::filesystem::remove(dir + "/stderr.txt");
    EXPECT_EQ(run({"--replay", "run.inp"}), 1);
    EXPECT_NE(text_of(read_file(dir + "/stderr.txt")).find("another system ROM"),
              std::string::npos);
}

// The monitor's state commands, within a frame, and a state it refuses.
TEST_F(StateRun, TheMonitorSavesAndLoadsStates) {
    // Spelled out, the script is: state save m.state, state load none, state load m.state, quit,
    // one command to a line.
    write_file(dir + "/script",
               {'s', 't', 'a', 't',  'e',  ' ', 's', 'a', 'v',  'e', ' ', 'm', '.', 's', 't',
                'a', 't', 'e', '\n', 's',  't', 'a', 't', 'e',  ' ', 'l', 'o', 'a', 'd', ' ',
                'n', 'o', 'n', 'e',  '\n', 's', 't', 'a', 't',  'e', ' ', 'l', 'o', 'a', 'd',
                ' ', 'm', '.', 's',  't',  'a', 't', 'e', '\n', 'q', 'u', 'i', 't', '\n'});
    ASSERT_EQ(run({"--monitor", "--break", "0", "--frames", "100"}, (dir + "/script").c_str()), 0);
    // The two outputs are joined so that the test does not depend on which of them a message goes
    // to.
    const std::string out =
        text_of(read_file(dir + "/stdout.txt")) + text_of(read_file(dir + "/stderr.txt"));
    EXPECT_NE(out.find("state saved into m.state"), std::string::npos) << out;
    EXPECT_NE(out.find("the state none was not loaded"), std::string::npos) << out;
    EXPECT_FALSE(stream("m.state").empty());
}

TEST_F(StateRun, ARefusedStateEndsTheRunBeforeItStarts) {
    // Eight letters and two more bytes, with no contents behind them.
    write_file(dir + "/bad.state", {'T', 'A', 'R', 'N', 'S', 'T', 'A', 'T', 1, 0});
    EXPECT_EQ(run({"--state", "bad.state", "--frames", "5", "--save-state", "after.state"}), 1);
    // The missing file shows that the run did not carry on to its saving step after the refusal.
    EXPECT_FALSE(std::filesystem::exists(dir + "/after.state"));
    std::ifstream err(dir + "/stderr.txt");
    std::string line;
    // Just the first line is read, so the refusal has to be the first thing reported.
    std::getline(err, line);
    EXPECT_NE(line.find("\"bad.state\" was not loaded"), std::string::npos) << line;

    // A state taken with another ROM.
    ASSERT_EQ(run({"--frames", "5", "--save-state", "good.state"}), 0);
    std::vector<uint8_t> rom = read_file(dir + "/vzrom.v20");
    // The state was saved before this change, so the ROM in place no longer matches it.
    rom[100] ^= 1;
    write_file(dir + "/vzrom.v20", rom);
    EXPECT_EQ(run({"--state", "good.state", "--frames", "5"}), 1);
}

} // namespace
