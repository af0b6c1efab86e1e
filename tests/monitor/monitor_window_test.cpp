// The monitor beside the window: its TCP port driven by a real client on
// 127.0.0.1 while the window runs, F9 in the window, and the window still
// answering while the machine is stopped.
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

class Client {
  public:
    ~Client() { disconnect(); }

    bool connect_to(int port, int timeout_ms = 20000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                return true;
            close(fd);
            fd = -1;
            usleep(50000);
        }
        return false;
    }

    void send_text(const std::string &text) {
        ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }

    // Reads until the text has come (or the peer closed, or time ran out);
    // whether it came. Everything read stays in `received`.
    bool wait_for(const std::string &text, int timeout_ms = 20000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (received.find(text, taken) == std::string::npos) {
            if (Clock::now() >= end) return false;
            pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            received.append(buffer, size_t(got));
        }
        taken = received.find(text, taken) + text.size();
        return true;
    }

    void disconnect() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    int fd = -1;
    std::string received;
    size_t taken = 0; // what wait_for has already matched
};

TEST(MonitorWindow, PortAndF9WhileTheWindowRuns) {
    const int port = free_port();
    E2eSession s;
    E2eOptions o;
    o.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};
    o.args = {"--monitor-port", std::to_string(port), "--monitor-secret-file", "secret.txt"};
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.log();
    const std::vector<uint8_t> secret_bytes = s.read("secret.txt");
    const std::string secret(secret_bytes.begin(), secret_bytes.end()); // with its newline
    ASSERT_EQ(secret.size(), 65u) << s.log();

    Client a, b;
    ASSERT_TRUE(a.connect_to(port)) << s.log();
    a.send_text(secret);
    ASSERT_TRUE(b.connect_to(port)) << s.log();
    EXPECT_TRUE(b.wait_for("has a client already")) << b.received;
    b.disconnect();

    // The frame interrupt's entry: hit once a frame while the window runs.
    a.send_text("b 38\ng\n");
    EXPECT_TRUE(a.wait_for("break 1 at 0038\nPC=0038 ")) << a.received << s.log();
    a.send_text("del\nx\n");
    EXPECT_TRUE(a.wait_for("all deleted\n")) << a.received;

    // F9 stops the machine; the window keeps its picture and answers.
    ASSERT_TRUE(s.key_press("F9"));
    EXPECT_TRUE(a.wait_for("F9\nPC=")) << a.received << s.log();
    EXPECT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.log();
    a.send_text("m 7000 7003\n");
    EXPECT_TRUE(a.wait_for("7000  14 01 12 0E  ")) << a.received; // "TARN" as screen codes

    // A client that leaves in the middle of a command; the next one goes on.
    a.send_text("m 70");
    a.disconnect();
    Client c;
    ASSERT_TRUE(c.connect_to(port));
    c.send_text(secret + "r\n");
    EXPECT_TRUE(c.wait_for("PC=")) << c.received;

    // Still stopped, the window closes as ever.
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
    const std::vector<uint8_t> err = s.read("stderr.txt");
    const std::string errors(err.begin(), err.end());
    EXPECT_NE(errors.find("a second monitor client was refused"), std::string::npos) << errors;
    EXPECT_NE(errors.find("left in the middle of a command"), std::string::npos) << errors;
}

} // namespace
