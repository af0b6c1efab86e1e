// The monitor end to end: the real tarn binary run headless with a script of
// monitor commands on standard input, on a program that pasmo assembles in
// the test (with its symbol table), loaded with -f.
#include "tests/media/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
// GCC 12 with the sanitizers warns of an uninitialised std::function deep
// in <regex>: a false alarm in the library, not in this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// At 8000: three calls of put, which writes "A" to the screen at 7000 on.
// T-states to loop: DI 4, LD SP 10, LD HL 10, LD B 7 = 31.
const char PROGRAM[] = "\tORG 8000H\n"
                       "start:\tDI\n"
                       "\tLD SP,8FF0H\n"
                       "\tLD HL,7000H\n"
                       "\tLD B,3\n"
                       "loop:\tCALL put\n"
                       "\tDJNZ loop\n"
                       "\tOUT (0FEH),A\n"
                       "\tJR start\n"
                       "put:\tLD (HL),41H\n"
                       "\tINC HL\n"
                       "\tRET\n";

void write_text(const std::string &path, const std::string &text) {
    file_write(path, Bytes(text.begin(), text.end()));
}

std::string read_text(const std::string &path) {
    const Bytes bytes = file_read(path);
    return std::string(bytes.begin(), bytes.end());
}

// With interrupts on: a loop that reads a byte and writes it to a port,
// while the ROM's frame interrupt comes and goes.
const char PROGRAM_WITH_INTERRUPTS[] = "\tORG 8000H\n"
                                       "start:\tLD SP,8FF0H\n"
                                       "\tIM 1\n"
                                       "\tEI\n"
                                       "loop:\tLD A,(data)\n"
                                       "\tOUT (0FEH),A\n"
                                       "\tINC B\n"
                                       "\tJR loop\n"
                                       "data:\tDB 5AH\n";

class MonitorRun : public ScratchDir {
  protected:
    void SetUp() override { set_up_with(PROGRAM); }

    void set_up_with(const char *program) {
        ScratchDir::SetUp();
        file_write("vzrom.v20", file_read(TARN_E2E_TEST_ROM));
        write_text("prog.asm", program);
        const std::string command =
            std::string("'") + TARN_PASMO + "' prog.asm prog.bin prog.sym >pasmo.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_text("pasmo.txt");
        // A machine-code snapshot that starts at 8000.
        // Filled in place: GCC 12 misreads growing a short vector as an overread.
        Bytes vz(24, 0);
        std::memcpy(vz.data(), "VZF0PROG", 8);
        vz[21] = 0xF1;
        vz[22] = 0x00;
        vz[23] = 0x80;
        const Bytes code = file_read("prog.bin");
        vz.insert(vz.end(), code.begin(), code.end());
        file_write("prog.vz", vz);
    }

    // Runs tarn headless with the script on standard input; its exit status,
    // or -1 when it had not ended after a minute (a file that held it up).
    int run(const std::string &script, std::vector<std::string> args = {}) {
        write_text("script.txt", script);
        const pid_t pid = fork();
        if (pid == 0) {
            if (file_size_limit > 0) {
                // Writes past the limit fail, as on a full disk.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const int in = open("script.txt", O_RDONLY);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<const char *> argv = {TARN_BINARY, "--headless", "--monitor",
                                              "--sym",     "prog.sym",   "-f",
                                              "prog.vz",   "--frames",   "200"};
            for (const std::string &a : args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execv(TARN_BINARY, const_cast<char **>(argv.data()));
            _exit(127);
        }
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            usleep(10000);
        }
        output = read_text("stdout.txt");
        errors = read_text("stderr.txt");
        if (status == -1) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        size_t at = 0;
        while (at < output.size()) {
            size_t end = output.find('\n', at);
            if (end == std::string::npos) end = output.size();
            result.push_back(output.substr(at, end - at));
            at = end + 1;
        }
        return result;
    }

    std::string output, errors;
    long file_size_limit = 0; // RLIMIT_FSIZE for tarn; 0: none
};

std::string registers(const char *pc, const char *sp, const char *bc, const char *hl, const char *r,
                      const char *t) {
    return std::string("PC=") + pc + " SP=" + sp + " AF=0000 BC=" + bc + " DE=0000 HL=" + hl +
           " IX=0000 IY=0000 AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=00 R=" + r +
           " IM=0 IFF1=0 IFF2=0 FLAGS=sz-h-pnc T=" + t;
}

// The session: a breakpoint by label, the register line, a step over
// a CALL, a write watchpoint on video memory that shows the writing
// instruction, memory read back, and quit.
TEST_F(MonitorRun, BreakStepOverWatchAndQuit) {
    const int status = run("b loop\n"
                           "g\n"
                           "n\n"
                           "del 1\n"
                           "w w 7000 77ff\n"
                           "g\n"
                           "m 7000 7001\n"
                           "quit\n");
    EXPECT_EQ(status, 0) << errors;
    // R is LD A,R's value: the budget's low byte, negated (71590 per frame).
    const std::vector<std::string> expected = {
        "break 1 set",
        "break 1 at 8009 (loop)",
        registers("8009", "8FF0", "0300", "7000", "79", "31"),
        "loop:",
        "8009  CD 12 80     CALL put",
        // CALL 17, LD (HL),n 10, INC HL 6, RET 10.
        registers("800C", "8FF0", "0300", "7001", "A4", "74"),
        "800C  10 FB        DJNZ loop",
        "deleted 1",
        "watch 2 set",
        // DJNZ 13, CALL 17, then the LD (HL),41H that wrote.
        "watch 2: write 7001 <- 41 at 8012",
        registers("8014", "8FEE", "0200", "7001", "CC", "114"),
        "8014  23           INC HL",
        "7000  41 41" + std::string(14 * 3, ' ') + "  AA",
    };
    EXPECT_EQ(lines(), expected) << output;
}

// Whether each pattern (a regular expression) matches somewhere in the text,
// each after the one before it.
std::string first_missing(const std::string &text, const std::vector<std::string> &patterns) {
    size_t at = 0;
    for (const std::string &pattern : patterns) {
        std::smatch match;
        const std::string rest = text.substr(at);
        if (!std::regex_search(rest, match, std::regex(pattern))) return pattern;
        at += size_t(match.position(0) + match.length(0));
    }
    return "";
}

struct ScriptCase {
    const char *what;
    std::string script;
    std::vector<std::string> args;
    std::vector<std::string> expected; // in this order
};

// One run per command: what it prints, or what the machine then did.
TEST_F(MonitorRun, Commands) {
    const std::vector<ScriptCase> cases = {
        {"s steps into the routine, one register line each",
         "b put\ng\ns 2\nquit\n",
         {},
         {"break 1 at 8012 \\(put\\)", "PC=8014 ", "8014  23 ", "PC=8015 ",
          "8015  C9           RET\n$"}},
        {"ret runs until the routine has returned",
         "b put\ng\nret\nquit\n",
         {},
         {"break 1", "\nPC=800C SP=8FF0 ", "800C  10 FB        DJNZ loop\n$"}},
        {"until stops once at the address, from a running machine",
         "until 800e\nquit\n",
         {},
         {"^PC=800E SP=8FF0 AF=0000 BC=0000 DE=0000 HL=7003 ", "OUT \\(\\$FE\\),A"}},
        {"a condition on a register", "b put if hl==7002\ng\nquit\n", {}, {"HL=7002 "}},
        {"a condition on memory and a register",
         "b put if peek(7000)==41 && b==2 || a!=0\ng\nquit\n",
         {},
         {"BC=0200 DE=0000 HL=7001 "}},
        {"a flag condition", "r f=40\nb put if z && nc\ng\nquit\n", {}, {"break 1 at 8012"}},
        {"an I/O breakpoint stops after the OUT",
         "io out fe\ng\nquit\n",
         {},
         {"io 1 set", "io 1: out FE <- 00 at 800E\n", "^PC=8010 "}},
        {"frame stops at the start of the next frame",
         "b put\ng\ndel\nframe\nquit\n",
         {},
         {"break 1", "all deleted\nPC=.* T=71[56][0-9]{2}\n"}},
        {"history shows the last instructions with their registers",
         "b put\ng\nhistory 3\nquit\n",
         {},
         {"\n8004  21 00 70     LD HL,\\$7000 +AF=0000 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 "
          "SP=8FF0\n",
          "8007  06 03 ", "8009  CD 12 80     CALL put +AF=0000 BC=0300 DE=0000 HL=7000 "}},
        {"cycles counts T-states since reset and since the mark",
         "until put\ncycles reset\ns\ncycles\nquit\n",
         {},
         {"T=48 since reset, 0 since the mark", "T=58 since reset, 10 since the mark"}},
        {"r sets registers and flags",
         "r pc=put hl=7010 f=41\nquit\n",
         {},
         {"^PC=8012 SP=F000 AF=0041 BC=0000 DE=0000 HL=7010 .*FLAGS=sZ-h-pnC ", "\nput:\n"}},
        {"> writes and f fills, m reads back",
         "> 7800 1 2 #3\nm 7800 7802\nf 7810 7814 aa bb\nm 7810 7814\nquit\n",
         {},
         {"^7800  01 02 03 ", "\n7810  AA BB AA BB AA +\\.\\.\\.\\.\\.\n"}},
        {"d shows labels as lines and as operands",
         "d loop put+2\nquit\n",
         {},
         {"^loop:\n8009  CD 12 80     CALL put\n800C  10 FB        DJNZ loop\n", "\nput:\n",
          "8014  23           INC HL\n$"}},
        {"save and load move raw bytes",
         "save s.bin start start+3\nload s.bin 7800\nm 7800 7803\nquit\n",
         {},
         {"4 bytes saved", "4 bytes at 7800-7803", "7800  F3 31 F0 8F "}},
        {"--break stops before the first instruction there",
         "g\nquit\n",
         {"--break", "put"},
         {"^break at 8012 \\(put\\) \\(--break\\)\nPC=8012 "}},
        {"the end of the script lets the machine go on", "until put\n", {}, {"^PC=8012 "}},
        {"with --break, standard input is read from the first stop on",
         "s\nquit\n",
         {"--break", "put"},
         {"^break at 8012 \\(put\\) \\(--break\\)\nPC=8012 ", "\nPC=8014 "}},
        {"help lists every command", "help\n", {}, {"^r \\[NAME=VALUE", "\nquit +end TARN"}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script, c.args), 0) << errors;
        EXPECT_EQ(first_missing(output, c.expected), "") << output;
    }
}

class MonitorRunWithInterrupts : public MonitorRun {
  protected:
    void SetUp() override { set_up_with(PROGRAM_WITH_INTERRUPTS); }
};

// While only points are set the machine runs on by itself between them;
// each kind of point still stops at the right instruction, as it does while
// a trace makes the monitor look at every instruction.
TEST_F(MonitorRunWithInterrupts, PointsStopWhereTheyHit) {
    const std::vector<ScriptCase> cases = {
        {"a read watchpoint",
         "w r data\ng\nquit\n",
         {},
         {"watch 1: read 800E -> 5A at 8006\n", "^PC=8009 "}},
        {"an I/O breakpoint",
         "io out fe\ng\nquit\n",
         {},
         {"io 1: out FE <- 5A at 8009\n", "^PC=800B "}},
        {"a breakpoint whose condition holds only later",
         "b loop if b==3\ng\nquit\n",
         {},
         {"break 1 at 8006 \\(loop\\)\n", "^PC=8006 SP=8FF0 AF=.... BC=03"}},
        {"the push of the frame interrupt's return address",
         "w w 8fef\ng\nquit\n",
         {},
         {"watch 1: write 8FEF <- 80 at 80(05|06|09|0B|0C)\n", "^PC=0038 SP=8FEE "}},
        {"the same, with a trace on",
         "trace t2.txt\nw w 8fef\ng\nquit\n",
         {},
         {"watch 1: write 8FEF <- 80 at 80(05|06|09|0B|0C)\n", "^PC=0038 SP=8FEE "}},
        {"a read watchpoint with a trace on",
         "trace t.txt\nw r data\ng\nquit\n",
         {},
         {"watch 1: read 800E -> 5A at 8006\n", "^PC=8009 "}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script, c.args), 0) << errors;
        EXPECT_EQ(first_missing(output, c.expected), "") << output;
    }
}

// A trace logs every instruction with its bytes, registers and T-states.
TEST_F(MonitorRun, TraceLogsEveryInstruction) {
    EXPECT_EQ(run("trace t.txt\nuntil put\ntrace off\nquit\n"), 0) << errors;
    const std::string trace = read_text("t.txt");
    EXPECT_EQ(first_missing(trace, {"^8000  F3 +DI .*T=0\n", "8001  31 F0 8F +LD SP,\\$8FF0 ",
                                    "8009  CD 12 80 +CALL put +AF=0000 BC=0300 DE=0000 "
                                    "HL=7000 IX=0000 IY=0000 SP=8FF0 T=31\n$"}),
              "")
        << trace;
}

bool is_link(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool is_fifo(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

// No temporary file of a write was left behind.
bool no_temporary_files() {
    for (const auto &entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) return false;
    return true;
}

// save and trace write a new file, or replace one when the command says so
// ("save!", "trace!"); never through a link, never into a FIFO (which would
// hold the machine up until a reader came), never into a folder.
TEST_F(MonitorRun, SaveAndTraceNeverHarmAFile) {
    write_text("old.bin", "old");
    chmod("old.bin", 0640);
    ASSERT_EQ(symlink("old.bin", "link.bin"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    const std::vector<ScriptCase> refused = {
        {"save refuses an existing file",
         "save old.bin start start+3\n",
         {},
         {"^error: old.bin exists; \"save! old.bin start start\\+3\" replaces it\n$"}},
        {"trace refuses an existing file",
         "trace old.bin\n",
         {},
         {"^error: old.bin exists; \"trace! old.bin\" replaces it\n$"}},
        {"save! does not write through a link",
         "save! link.bin start start+3\n",
         {},
         {"^error: cannot write link.bin: it is a symbolic link\n$"}},
        {"trace! does not write through a link",
         "trace! link.bin\n",
         {},
         {"^error: cannot write link.bin: it is a symbolic link\n$"}},
        {"save! does not wait on a FIFO",
         "save! pipe start start+3\n",
         {},
         {"^error: cannot write pipe: it is not a regular file\n$"}},
        {"trace! does not wait on a FIFO",
         "trace! pipe\n",
         {},
         {"^error: cannot write pipe: it is not a regular file\n$"}},
        {"save! does not replace a folder",
         "save! sub start start+3\n",
         {},
         {"^error: cannot write sub: it is a folder\n$"}},
    };
    for (const ScriptCase &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script + "quit\n", c.args), 0) << errors;
        EXPECT_EQ(first_missing(output, c.expected), "") << output;
        EXPECT_EQ(read_text("old.bin"), "old");
        EXPECT_TRUE(is_link("link.bin"));
        EXPECT_TRUE(is_fifo("pipe"));
    }

    // Replaced when asked, keeping the file's mode; a new file needs no "!".
    EXPECT_EQ(run("save! old.bin start start+3\nsave new.bin start start+1\ntrace! sub/t.txt\n"
                  "s\ntrace! sub/t.txt\ns\nquit\n"),
              0)
        << errors;
    EXPECT_EQ(first_missing(output, {"^4 bytes saved\n2 bytes saved\ntracing to sub/t.txt\n",
                                     "\ntrace to sub/t.txt ended\ntracing to sub/t.txt\nPC=8004 "}),
              "")
        << output;
    EXPECT_EQ(file_read("old.bin"), (Bytes{0xF3, 0x31, 0xF0, 0x8F}));
    EXPECT_EQ(file_read("new.bin"), (Bytes{0xF3, 0x31}));
    struct stat info;
    ASSERT_EQ(stat("old.bin", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The second trace replaced the first when the run ended: its one line
    // is the instruction after the step.
    EXPECT_EQ(first_missing(read_text("sub/t.txt"), {"^8001  31 F0 8F +LD SP,\\$8FF0 .*\n$"}), "")
        << read_text("sub/t.txt");
    EXPECT_TRUE(no_temporary_files());
}

// load reads regular files only: a folder, a FIFO or an empty file gives an
// error instead of "0 bytes", and a FIFO never holds the machine up.
TEST_F(MonitorRun, LoadRefusesWhatIsNotAFile) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    write_text("empty.bin", "");
    const std::vector<ScriptCase> cases = {
        {"a folder", "load sub 7800\n", {}, {"^error: cannot read sub: it is a folder\n$"}},
        {"a FIFO",
         "load pipe 7800\n",
         {},
         {"^error: cannot read pipe: it is not a regular file\n$"}},
        {"an empty file",
         "load empty.bin 7800\n",
         {},
         {"^error: empty.bin is empty; nothing loaded\n$"}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script + "quit\n", c.args), 0) << errors;
        EXPECT_EQ(first_missing(output, c.expected), "") << output;
    }
}

// A write that fails part way (a full disk; here a file size limit) is
// reported, and leaves the file as it was and no temporary file.
TEST_F(MonitorRun, FailedWritesAreReported) {
    file_size_limit = 16384;
    write_text("big.bin", "old");
    EXPECT_EQ(run("save! big.bin 0 ffff\ntrace t.txt\nframe\nframe\ntrace off\nquit\n"), 0)
        << errors;
    EXPECT_EQ(
        first_missing(output, {"^error: cannot write big.bin: File too large; big.bin was not "
                               "changed\n",
                               "\nerror: cannot write the trace to t.txt: File too large; t.txt "
                               "was not changed\n"}),
        "")
        << output.substr(0, 4000);
    EXPECT_EQ(read_text("big.bin"), "old");
    EXPECT_FALSE(file_exists("t.txt"));
    EXPECT_TRUE(no_temporary_files());
}

// Bad input: a message of one line each, and the machine and TARN go on.
TEST_F(MonitorRun, BadInputGetsOneLineEach) {
    Bytes garbage(4096);
    for (size_t i = 0; i < garbage.size(); i++) garbage[i] = uint8_t(i * 151 + 7);
    file_write("garbage.sym", garbage);
    const std::vector<std::string> bad = {
        "zork",
        "b nolabel",
        "m 7000 zz",
        "b 12345",
        "r q=1",
        "r a=100",
        "w x 7000",
        "sym garbage.sym",
        "sym missing.sym",
        std::string(10 * 1024 * 1024, 'a'),
        "del 99",
        "s 0",
        "help nothing",
        "load missing.bin 8000",
        "b put if a===3",
        "b put if peek(7000",
        "> 7000 100",
    };
    std::string script;
    for (const std::string &line : bad) script += line + "\n";
    script += "r\nquit\n";
    // The script is read while the machine runs; --frames only bounds the run.
    EXPECT_EQ(run(script, {"--frames", "100000"}), 0) << errors;
    const std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), bad.size() + 2) << output.substr(0, 4000);
    for (size_t i = 0; i < bad.size(); i++)
        EXPECT_EQ(got[i].rfind("error: ", 0), 0u) << bad[i].substr(0, 40) << ": " << got[i];
    EXPECT_EQ(got[bad.size()].rfind("PC=", 0), 0u) << got[bad.size()];
}

} // namespace
