// The command-line scan, and the real binary's start-up on SDL's dummy drivers.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<CommandOption, std::string>> acted;

void record(CommandOption option, const char *operand) {
    acted.emplace_back(option, operand);
}

TEST(CommandLine, ScanActsOnEveryOptionInOrderWithoutSkippingOperands) {
    using Acts = std::vector<std::pair<CommandOption, std::string>>;
    struct Case {
        std::vector<std::string> args;
        Acts expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{"-f", "game.vz"}, {{OPTION_SNAPSHOT, "game.vz"}}},
        {{"-d", "disk.dsk"}, {{OPTION_DISK, "disk.dsk"}}},
        {{"-c", "tape"}, {{OPTION_CASSETTE, "tape"}}},
        // The operand is compared in its own turn.
        {{"-f", "-c", "tape"}, {{OPTION_SNAPSHOT, "-c"}, {OPTION_CASSETTE, "tape"}}},
        {{"-c", "-c", "x"}, {{OPTION_CASSETTE, "-c"}, {OPTION_CASSETTE, "x"}}},
        {{"-d", "disk.dsk", "-f", "game.vz"},
         {{OPTION_DISK, "disk.dsk"}, {OPTION_SNAPSHOT, "game.vz"}}},
        {{"-c", "a", "-c", "b"}, {{OPTION_CASSETTE, "a"}, {OPTION_CASSETTE, "b"}}},
        // Whole, case-sensitive strings only.
        {{"-x", "-F", "a", "-fx", "b", "f", "c", "--f", "d", "-", "e", ""}, {}},
        // An option in the last position has no operand.
        {{"-c"}, {}},
        {{"-c", "a", "-d"}, {{OPTION_CASSETTE, "a"}}},
        // The value of a long option is no -f/-d/-c, and the word after it
        // is no operand of one.
        {{"--until-text", "-d", "--frames", "50"}, {}},
        {{"--type", "-f", "game.vz", "-c", "t"}, {{OPTION_CASSETTE, "t"}}},
        {{"--load", "-c", "-c", "x"}, {{OPTION_CASSETTE, "x"}}},
        // With "=" the value is part of the argument.
        {{"--until-text=x", "-d", "a.dsk"}, {{OPTION_DISK, "a.dsk"}}},
        {{"--run", "-d", "a.dsk"}, {{OPTION_DISK, "a.dsk"}}},
    };
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("tarn")};
        std::string joined;
        for (const std::string &a : c.args) {
            argv.push_back(const_cast<char *>(a.c_str()));
            joined += "'" + a + "' ";
        }
        argv.push_back(nullptr);
        acted.clear();
        command_line_scan(int(argv.size()) - 1, argv.data(), record);
        EXPECT_EQ(acted, c.expected) << joined;
    }
}

struct TarnRun {
    int status = -1;
    std::string out;
};

// Runs the real binary in dir with SDL's dummy drivers plus env.
TarnRun run_tarn(const std::string &dir, const std::vector<std::string> &args,
                 const std::vector<std::pair<std::string, std::string>> &env = {}) {
    TarnRun run;
    std::string out_path = dir + "/stdout.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Whatever the run does, the user's real folders stay out of it.
        setenv("HOME", (dir + "/.home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> argv = {const_cast<char *>(TARN_BINARY)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(TARN_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    // The cases below all end by themselves; a hang fails by the test timeout.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(out_path);
    run.out.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarn-startup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A system ROM in the folder keeps the settings there (the bytes do
        // not matter: these runs end before the first frame).
        std::ofstream(dir + "/vzrom.v20") << "ROM";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    bool exists(const char *name) { return std::filesystem::exists(dir + "/" + name); }
    std::string dir;
};

TEST_F(Startup, MissingSnapshotEndsWithStatusOneBeforeLaterOptions) {
    TarnRun run = run_tarn(dir, {"-f", "missing.vz", "-d", "late.dsk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(exists("late.dsk")); // ended at once: the later -d never acted
    EXPECT_TRUE(exists("tarn.cfg"));  // the settings were loaded (created) first
}

TEST_F(Startup, OptionsActInOrderOfPosition) {
    TarnRun run = run_tarn(dir, {"-x", "-d", "early.dsk", "-f", "missing.vz"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(exists("early.dsk"));
}

TEST_F(Startup, OperandsAreNotSkipped) {
    // "-d" is the cassette name, and then an option of its own.
    TarnRun run = run_tarn(dir, {"-c", "-d", "disk.dsk", "-f", "missing.vz"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(exists("disk.dsk"));
    // "-f -c tape": the snapshot is a file named "-c", which is missing.
    run = run_tarn(dir, {"-f", "-c", "tape"});
    EXPECT_EQ(run.status, 1);
}

TEST_F(Startup, OverLongOperandsAreHandledSafely) {
    const std::string long_name(10000, 'x');
    TarnRun run = run_tarn(
        dir, {"-c", long_name, "-d", long_name, "-c", long_name + ".wav", "-f", "missing.vz"});
    EXPECT_EQ(run.status, 1); // reached the last option, no crash on the way
}

TEST_F(Startup, HostSetUpFailuresArePrintedAndStartUpGoesOn) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        std::vector<std::string> prefixes;
    };
    const Case cases[] = {
        {{{"SDL_AUDIODRIVER", "no-such-driver"}}, {"SDL could not create audio - SDL Error: "}},
        {{{"SDL_VIDEODRIVER", "no-such-driver"}}, {"SDL could not create a screen - SDL Error: "}},
        {{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "no/such/dir/audio.raw"}},
         {"Failed to open audio: "}},
        {{{"SDL_AUDIODRIVER", "no-such-driver"}, {"SDL_VIDEODRIVER", "no-such-driver"}},
         {"SDL could not create audio - SDL Error: ",
          "SDL could not create a screen - SDL Error: "}},
    };
    for (const Case &c : cases) {
        // The missing snapshot ends the run after the host set-up.
        TarnRun run = run_tarn(dir, {"-f", "missing.vz"}, c.env);
        EXPECT_EQ(run.status, 1);
        size_t line = 0;
        for (const std::string &prefix : c.prefixes) {
            ASSERT_LT(line, run.out.size()) << run.out;
            EXPECT_EQ(run.out.compare(line, prefix.size(), prefix), 0) << run.out;
            size_t end = run.out.find('\n', line);
            ASSERT_NE(end, std::string::npos) << run.out;
            EXPECT_GT(end, line + prefix.size()) << "no library error text: " << run.out;
            line = end + 1;
        }
        EXPECT_EQ(line, run.out.size()) << run.out;
    }
}

TEST_F(Startup, HelpAndVersionPrintAndEndBeforeAnythingElse) {
    for (const char *option : {"--help", "-h"}) {
        TarnRun run = run_tarn(dir, {"-d", "never.dsk", option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out.rfind("Usage: tarn", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--headless"), std::string::npos);
    }
    TarnRun run = run_tarn(dir, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("tarn ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    // Nothing was started: no settings file, no disk image.
    EXPECT_FALSE(exists("tarn.cfg"));
    EXPECT_FALSE(exists("never.dsk"));
}

} // namespace
