// The monitor's port end to end: the real tarn binary, headless and stopped
// at a --break, and real clients on 127.0.0.1. Only a client whose first
// line is the secret that tarn wrote to a file of the user's own gets
// anything run; a wrong secret or a web page's HTTP request is closed at
// once, with nothing run.
#include "tests/media/scratch_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int WAIT_MS = 20000; // generous: the sanitizer build under load

std::string read_text(const std::string &path) {
    const Bytes bytes = file_exists(path) ? file_read(path) : Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A port that was free a moment ago.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

// Everything the peer sends until it closes (or `until` has come, or time
// runs out). *closed: the peer closed the connection.
std::string receive(int fd, bool *closed, const std::string &until = "") {
    std::string got;
    *closed = false;
    const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (Clock::now() < end) {
        if (!until.empty() && got.find(until) != std::string::npos) break;
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            *closed = n == 0 || errno == ECONNRESET;
            break;
        }
        got.append(buffer, size_t(n));
    }
    return got;
}

class MonitorPort : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        file_write("vzrom.v20", file_read(TARN_E2E_TEST_ROM));
        port = free_port();
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ScratchDir::TearDown();
    }

    // Starts tarn headless, stopped at the frame interrupt's entry and
    // waiting for a client. The secret's folder is this test's own.
    void start(const std::vector<std::string> &more = {}) {
        pid = fork();
        if (pid == 0) {
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            setenv("HOME", dir.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            const std::string port_text = std::to_string(port);
            std::vector<const char *> argv = {TARN_BINARY,       "--headless", "--monitor-port",
                                              port_text.c_str(), "--break",    "38"};
            for (const std::string &a : more) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execv(TARN_BINARY, const_cast<char **>(argv.data()));
            _exit(127);
        }
    }

    // The exit status, or -1 when tarn did not end in time.
    int wait_exit() {
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }

    // Waits for the secret's file; its text.
    std::string wait_for_secret(const std::string &path) {
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < end) {
            const std::string text = read_text(path);
            if (!text.empty()) return text;
            usleep(20000);
        }
        return "";
    }

    std::string default_secret_path() const {
        return dir + "/tarn-monitor-" + std::to_string(port) + ".secret";
    }

    pid_t pid = -1;
    int port = 0;
};

// Whether the text is 64 lower-case hexadecimal digits and a newline.
bool is_secret_line(const std::string &text) {
    if (text.size() != 65 || text.back() != '\n') return false;
    for (size_t i = 0; i < 64; i++)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

// The attacks and a correct client, against one run.
TEST_F(MonitorPort, OnlyTheSecretOpensThePort) {
    start();
    const std::string secret_line = wait_for_secret(default_secret_path());
    ASSERT_TRUE(is_secret_line(secret_line)) << secret_line << read_text("stderr.txt");
    const std::string secret = secret_line.substr(0, 64);
    struct stat info;
    ASSERT_EQ(stat(default_secret_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(read_text("stderr.txt").find(default_secret_path()), std::string::npos)
        << read_text("stderr.txt");

    std::string other = secret;
    other[63] = other[63] == '0' ? '1' : '0';
    std::string upper = secret;
    for (char &c : upper) c = char(toupper(c));
    const std::string body = "save got.bin 0 $f\n";
    struct Attack {
        const char *what;
        std::string sent;
        const char *message; // on standard error
    };
    const std::vector<Attack> attacks = {
        {"a wrong secret", other + "\n" + body, "its first line was not the secret"},
        {"the secret in upper case", upper + "\n" + body, "its first line was not the secret"},
        {"the secret with more on its line", secret + " \n" + body,
         "its first line was not the secret"},
        {"commands without the secret", body + "m 0\n", "its first line was not the secret"},
        {"an empty first line", "\n" + body, "its first line was not the secret"},
        {"a web page's POST",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
         "Content-Length: 18\r\n\r\n" +
             body,
         "it sent an HTTP request"},
        {"a GET", "GET /" + secret + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "it sent an HTTP request"},
    };
    for (const Attack &a : attacks) {
        SCOPED_TRACE(a.what);
        const size_t errors_before = read_text("stderr.txt").size();
        const int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        // Sent whole: the connection may be closed part way, which is the point.
        (void)send(fd, a.sent.data(), a.sent.size(), MSG_NOSIGNAL);
        bool closed = false;
        const std::string answer = receive(fd, &closed);
        close(fd);
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer, "");
        EXPECT_FALSE(file_exists("got.bin"));
        // The refusal is told on standard error.
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (read_text("stderr.txt").find(a.message, errors_before) == std::string::npos &&
               Clock::now() < end)
            usleep(20000);
        EXPECT_NE(read_text("stderr.txt").find(a.message, errors_before), std::string::npos)
            << read_text("stderr.txt");
    }

    // The correct client, with its first line ended as a terminal ends it.
    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    const std::string script = secret + "\r\nsave got.bin 0 $f\nm 0 3\n";
    ASSERT_EQ(send(fd, script.data(), script.size(), MSG_NOSIGNAL), ssize_t(script.size()));
    bool closed = false;
    const std::string answer = receive(fd, &closed, "\n0000 ");
    EXPECT_NE(answer.find("16 bytes saved\n0000  "), std::string::npos) << answer;
    EXPECT_EQ(file_read("got.bin").size(), 16u);
    ASSERT_EQ(send(fd, "quit\n", 5, MSG_NOSIGNAL), 5);
    EXPECT_EQ(wait_exit(), 0) << read_text("stderr.txt");
    close(fd);
    // The secret goes with the run.
    EXPECT_FALSE(file_exists(default_secret_path()));
}

// A client that connects and sends nothing does not hold the port: it is
// closed once its time for the secret (10 seconds) is over, and the next
// client is served.
TEST_F(MonitorPort, ASilentClientIsClosed) {
    start();
    const std::string secret_line = wait_for_secret(default_secret_path());
    ASSERT_TRUE(is_secret_line(secret_line)) << read_text("stderr.txt");
    const int silent = connect_to(port);
    ASSERT_GE(silent, 0);
    bool closed = false;
    EXPECT_EQ(receive(silent, &closed), "");
    EXPECT_TRUE(closed);
    close(silent);
    EXPECT_NE(read_text("stderr.txt").find("refused: it sent no secret in time"), std::string::npos)
        << read_text("stderr.txt");

    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    const std::string script = secret_line + "quit\n";
    ASSERT_EQ(send(fd, script.data(), script.size(), MSG_NOSIGNAL), ssize_t(script.size()));
    EXPECT_EQ(wait_exit(), 0) << read_text("stderr.txt");
    close(fd);
}

// Nor can a client that says nothing keep the owner of the secret out: the
// next client to connect takes its place at once.
TEST_F(MonitorPort, AClientWithoutTheSecretGivesWayToTheNext) {
    start();
    const std::string secret_line = wait_for_secret(default_secret_path());
    ASSERT_TRUE(is_secret_line(secret_line)) << read_text("stderr.txt");
    const int silent = connect_to(port);
    ASSERT_GE(silent, 0);
    usleep(300000); // taken as the client before the next one comes

    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    const std::string script = secret_line + "r\n";
    ASSERT_EQ(send(fd, script.data(), script.size(), MSG_NOSIGNAL), ssize_t(script.size()));
    bool closed = false;
    const std::string answer = receive(fd, &closed, "PC=");
    EXPECT_NE(answer.find("PC="), std::string::npos) << answer << read_text("stderr.txt");
    EXPECT_EQ(receive(silent, &closed), "");
    EXPECT_TRUE(closed);
    close(silent);
    EXPECT_NE(read_text("stderr.txt").find("another client came before it sent the secret"),
              std::string::npos)
        << read_text("stderr.txt");
    ASSERT_EQ(send(fd, "quit\n", 5, MSG_NOSIGNAL), 5);
    EXPECT_EQ(wait_exit(), 0) << read_text("stderr.txt");
    close(fd);
}

// --monitor-secret-file names the file; a link there is not written through,
// and ends the run before it starts, as a port that cannot be listened on.
TEST_F(MonitorPort, SecretFileNamedOrRefused) {
    file_write("elsewhere.txt", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(symlink("elsewhere.txt", "link.secret"), 0);
    start({"--monitor-secret-file", "link.secret"});
    EXPECT_EQ(wait_exit(), 2);
    EXPECT_NE(read_text("stderr.txt").find("link.secret: it is a symbolic link"), std::string::npos)
        << read_text("stderr.txt");
    EXPECT_EQ(read_text("elsewhere.txt"), "keep");
    EXPECT_FALSE(file_exists(default_secret_path()));

    // An old file of that name is replaced, readable by the user only.
    file_write("my.secret", {'o', 'l', 'd', '\n'});
    chmod("my.secret", 0644);
    start({"--monitor-secret-file", "my.secret"});
    const std::string secret_line = wait_for_secret("my.secret");
    const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
    std::string text = secret_line;
    while (!is_secret_line(text) && Clock::now() < end) {
        usleep(20000);
        text = read_text("my.secret");
    }
    ASSERT_TRUE(is_secret_line(text)) << text;
    struct stat info;
    ASSERT_EQ(stat("my.secret", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    const std::string script = text + "quit\n";
    ASSERT_EQ(send(fd, script.data(), script.size(), MSG_NOSIGNAL), ssize_t(script.size()));
    EXPECT_EQ(wait_exit(), 0) << read_text("stderr.txt");
    close(fd);
    EXPECT_FALSE(file_exists("my.secret"));
}

} // namespace
