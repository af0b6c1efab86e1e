#include "monitor/monitor_io.h"

#include "monitor/monitor_secret.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Line {
    std::string text;
    bool too_long;
};

struct Source {
    int fd = -1;
    bool open = false;
    bool waiting = false; // for the next stop
    std::string partial;
    bool overlong = false; // the line being read is past the limit
    std::deque<Line> lines;
    // A client is a source of commands only once its first line was the
    // secret; until then nothing it sends is run and nothing is sent to it.
    bool authenticated = true;
    uint64_t secret_deadline_ms = 0;
};

Source sources[MONITOR_SOURCES];
bool stdout_enabled;
bool stdin_tty;
bool prompt_shown;
int listen_fd = -1;

constexpr size_t READ_CHUNK = 65536;
constexpr size_t QUEUE_MAX = 4096; // lines read ahead and not yet run
constexpr int READ_MORE_CHUNKS = 256;
constexpr uint64_t SECRET_WAIT_MS = 10000; // for a client's first line

uint64_t now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

void source_close(Source &source, int index) {
    if (!source.open) return;
    if (index == MONITOR_SOURCE_CLIENT) {
        if (!source.authenticated)
            fprintf(stderr, "tarn: a monitor client left without sending the secret\n");
        else if (!source.partial.empty() || source.overlong)
            fprintf(stderr, "tarn: monitor client left in the middle of a command; ignored\n");
        else
            fprintf(stderr, "tarn: monitor client left\n");
        close(source.fd);
    }
    source.open = false;
    source.fd = -1;
    source.partial.clear();
    source.overlong = false;
    if (index == MONITOR_SOURCE_CLIENT) source.lines.clear();
}

// What a browser sends first: "POST / HTTP/1.1", "GET /x HTTP/1.1", ...
bool looks_like_http(const std::string &start) {
    size_t i = 0;
    while (i < start.size() && start[i] >= 'A' && start[i] <= 'Z') i++;
    return i >= 3 && i < start.size() && start[i] == ' ';
}

void client_refuse(Source &client, const char *why) {
    // Told before the close, so that whoever sees the close finds the reason.
    fprintf(stderr, "tarn: a monitor client was refused: %s; closed\n", why);
    close(client.fd);
    client = Source{};
}

// The client's first line, a character at a time. It is refused at the
// first character that shows it is not the secret: one that no secret holds
// (as every request line of HTTP has), one too many, or the end of a wrong
// line. The characters a secret may hold are known to all, so where a
// client is refused tells nothing of the secret. False when refused.
bool client_take_secret_char(Source &client, char c) {
    if (c == '\n') {
        if (!client.partial.empty() && client.partial.back() == '\r') client.partial.pop_back();
        if (!monitor_secret_matches(client.partial)) return false;
        client.partial.clear();
        client.authenticated = true;
        fprintf(stderr, "tarn: monitor client connected\n");
        return true;
    }
    const bool carriage_return_last = !client.partial.empty() && client.partial.back() == '\r';
    client.partial.push_back(c);
    return (monitor_secret_char(c) || c == '\r') && !carriage_return_last &&
           client.partial.size() <= MONITOR_SECRET_LENGTH + 1;
}

void source_take_bytes(Source &source, const char *bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const char c = bytes[i];
        if (!source.authenticated) {
            if (client_take_secret_char(source, c)) continue;
            const std::string start =
                source.partial + std::string(bytes + i + 1, std::min<size_t>(count - i - 1, 16));
            client_refuse(source, looks_like_http(start) ? "it sent an HTTP request"
                                                         : "its first line was not the secret");
            return;
        }
        if (c == '\n') {
            if (!source.partial.empty() && source.partial.back() == '\r') source.partial.pop_back();
            source.lines.push_back(
                Line{source.overlong ? std::string() : source.partial, source.overlong});
            source.partial.clear();
            source.overlong = false;
            continue;
        }
        if (source.overlong) continue;
        if (source.partial.size() >= MONITOR_LINE_MAX) {
            source.overlong = true;
            source.partial.clear();
            continue;
        }
        source.partial.push_back(c);
    }
}

void source_read(Source &source, int index) {
    static char buffer[READ_CHUNK];
    // A long line is passed over in one go rather than a chunk a frame.
    for (int chunk = 0; chunk < READ_MORE_CHUNKS; chunk++) {
        const ssize_t got = read(source.fd, buffer, sizeof buffer);
        if (got > 0) {
            source_take_bytes(source, buffer, size_t(got));
            if (!source.open || size_t(got) < sizeof buffer || !source.overlong) return;
            pollfd ready = {source.fd, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) return;
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // The end: a last line without its newline still counts.
        if (index == MONITOR_SOURCE_STDIN && (!source.partial.empty() || source.overlong))
            source_take_bytes(source, "\n", 1);
        source_close(source, index);
        return;
    }
}

void accept_client() {
    const int fd = accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    Source &client = sources[MONITOR_SOURCE_CLIENT];
    // A client that has just left may not have been seen to go yet.
    for (int i = 0; i < READ_MORE_CHUNKS && client.open; i++) {
        pollfd ready = {client.fd, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) break;
        source_read(client, MONITOR_SOURCE_CLIENT);
    }
    // A client that has not yet given the secret does not hold the port:
    // the newcomer takes its place, so that nobody can keep the owner of
    // the secret out by connecting and saying nothing. The client's own
    // secret, if it had come, was read above.
    if (client.open && !client.authenticated)
        client_refuse(client, "another client came before it sent the secret");
    if (client.open) {
        static const char refusal[] = "tarn: the monitor has a client already; closing\n";
        (void)!send(fd, refusal, sizeof refusal - 1, MSG_NOSIGNAL);
        close(fd);
        fprintf(stderr, "tarn: a second monitor client was refused\n");
        return;
    }
    // An answer to a client that does not read must not hold the machine up
    // for ever.
    timeval limit = {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    client = Source{};
    client.fd = fd;
    client.open = true;
    client.authenticated = false;
    client.secret_deadline_ms = now_ms() + SECRET_WAIT_MS;
}

bool source_wants_reading(const Source &source) {
    // Stop reading ahead once plenty is queued: the rest waits in the pipe.
    return source.open && source.lines.size() < QUEUE_MAX;
}

} // namespace

void monitor_io_open_stdin() {
    Source &in = sources[MONITOR_SOURCE_STDIN];
    if (stdout_enabled) return;
    stdout_enabled = true;
    in.fd = STDIN_FILENO;
    in.open = true;
    stdin_tty = isatty(STDIN_FILENO);
}

bool monitor_io_listen(int port, std::string *error) {
    listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) {
        *error = strerror(errno);
        return false;
    }
    const int yes = 1;
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never another address
    if (bind(listen_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listen_fd, 1) != 0) {
        *error = strerror(errno);
        close(listen_fd);
        listen_fd = -1;
        return false;
    }
    return true;
}

void monitor_io_close() {
    source_close(sources[MONITOR_SOURCE_CLIENT], MONITOR_SOURCE_CLIENT);
    if (listen_fd >= 0) close(listen_fd);
    listen_fd = -1;
}

void monitor_io_poll(int timeout_ms) {
    Source &client = sources[MONITOR_SOURCE_CLIENT];
    if (client.open && !client.authenticated && now_ms() > client.secret_deadline_ms)
        client_refuse(client, "it sent no secret in time");
    pollfd fds[MONITOR_SOURCES + 1];
    int owner[MONITOR_SOURCES + 1];
    int count = 0;
    for (int i = 0; i < MONITOR_SOURCES; i++) {
        if (!source_wants_reading(sources[i])) continue;
        fds[count] = pollfd{sources[i].fd, POLLIN, 0};
        owner[count++] = i;
    }
    if (listen_fd >= 0) {
        fds[count] = pollfd{listen_fd, POLLIN, 0};
        owner[count++] = -1;
    }
    if (count == 0) {
        if (timeout_ms > 0) usleep(useconds_t(timeout_ms) * 1000);
        return;
    }
    if (poll(fds, nfds_t(count), timeout_ms) <= 0) return;
    for (int i = 0; i < count; i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (owner[i] < 0)
            accept_client();
        else
            source_read(sources[owner[i]], owner[i]);
    }
}

bool monitor_io_next(std::string *line, int *source, bool *too_long) {
    for (int i = 0; i < MONITOR_SOURCES; i++) {
        Source &s = sources[i];
        if (s.waiting || s.lines.empty()) continue;
        *line = std::move(s.lines.front().text);
        *too_long = s.lines.front().too_long;
        s.lines.pop_front();
        *source = i;
        prompt_shown = false;
        return true;
    }
    return false;
}

bool monitor_io_alive() {
    for (const Source &s : sources)
        if (s.open || !s.lines.empty()) return true;
    return listen_fd >= 0;
}

bool monitor_io_stdin_ended() {
    const Source &in = sources[MONITOR_SOURCE_STDIN];
    return stdout_enabled && !in.open && in.lines.empty() && !in.waiting;
}

void monitor_io_wait_for_stop(int source) {
    if (source >= 0 && source < MONITOR_SOURCES) sources[source].waiting = true;
}

void monitor_io_stopped() {
    for (Source &s : sources) s.waiting = false;
}

void monitor_io_write(int source, const std::string &text) {
    if ((source == MONITOR_TO_ALL || source == MONITOR_SOURCE_STDIN) && stdout_enabled) {
        fwrite(text.data(), 1, text.size(), stdout);
        fflush(stdout);
        prompt_shown = false;
    }
    Source &client = sources[MONITOR_SOURCE_CLIENT];
    if ((source == MONITOR_TO_ALL || source == MONITOR_SOURCE_CLIENT) && client.open &&
        client.authenticated) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t sent =
                send(client.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) {
                source_close(client, MONITOR_SOURCE_CLIENT);
                break;
            }
            done += size_t(sent);
        }
    }
}

void monitor_io_prompt() {
    const Source &in = sources[MONITOR_SOURCE_STDIN];
    if (!stdin_tty || !in.open || in.waiting || !in.lines.empty() || prompt_shown) return;
    fputs("(tarn) ", stdout);
    fflush(stdout);
    prompt_shown = true;
}
