// The monitor end to end: the real tarn binary run headless with a script of
// monitor commands on standard input, on a program that pasmo assembles in
// the test (with its symbol table), loaded with -f.
#include "tests/media/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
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

class MonitorRun : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        file_write("vzrom.v20", file_read(TARN_E2E_TEST_ROM));
        write_text("prog.asm", PROGRAM);
        const std::string command =
            std::string("'") + TARN_PASMO + "' prog.asm prog.bin prog.sym >pasmo.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_text("pasmo.txt");
        // A machine-code snapshot that starts at 8000.
        Bytes vz = {'V', 'Z', 'F', '0', 'P', 'R', 'O', 'G'};
        vz.resize(21, 0);
        vz.insert(vz.end(), {0xF1, 0x00, 0x80});
        const Bytes code = file_read("prog.bin");
        vz.insert(vz.end(), code.begin(), code.end());
        file_write("prog.vz", vz);
    }

    // Runs tarn headless with the script on standard input; its exit status.
    int run(const std::string &script, std::vector<std::string> args = {}) {
        write_text("script.txt", script);
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open("script.txt", O_RDONLY);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<const char *> argv = {TARN_BINARY, "--headless", "--monitor", "--sym",
                                              "prog.sym",  "-f",         "prog.vz",   "--frames",
                                              "200"};
            for (const std::string &a : args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execv(TARN_BINARY, const_cast<char **>(argv.data()));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        output = read_text("stdout.txt");
        errors = read_text("stderr.txt");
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
};

std::string registers(const char *pc, const char *sp, const char *bc, const char *hl,
                      const char *r, const char *t) {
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

} // namespace
