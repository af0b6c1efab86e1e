/*
 * Runs the emulator under test inside a private X server and drives it from outside. start makes a
 * scratch folder, brings up Xvfb, an optional window manager and then tarn, and waits for its
 * window; keys, captures and window searches go through run, which starts one command-line tool at
 * a time on that display. wait_for repeats capture and decode until a condition holds, while
 * running and wait_exit collect tarn's exit code. stop ends the processes and removes the folder,
 * and the destructor calls it too.
 */
#include "tests/e2e/e2e_session.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int elapsed_ms(Clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Follows the shell's convention: a process ended by SIGKILL (9) reports 137, which keeps it apart
// from an ordinary small exit code.
int status_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts argv[0] (searched on PATH) with extra environment variables, in
// directory dir (if not empty), stdout/stderr redirected to the given fds
// (-1: /dev/null). The child dies with us so nothing outlives a crashed test.
pid_t spawn(const std::vector<std::string> &argv,
            const std::vector<std::pair<std::string, std::string>> &env, const std::string &dir,
            int out_fd, int err_fd, int keep_fd = -1) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended between fork and prctl, the death signal would never arrive; a changed
    // parent id reveals that, and the child quits.
    if (getppid() != parent) _exit(127);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(out_fd >= 0 ? out_fd : null_fd, 1);
    dup2(err_fd >= 0 ? err_fd : null_fd, 2);
    // Closes every inherited descriptor up to 1023, null_fd included, so the program holds no pipe
    // end or file of the test process. keep_fd is for a descriptor the program is told about on
    // its command line.
    for (int fd = 3; fd < 1024; fd++)
        if (fd != keep_fd) close(fd);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // Ignored signals stay ignored across exec, so the defaults are restored in case the test
    // runner ignores these two.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execvp(args[0], args.data());
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
}

// waitpid with a deadline; the exit code (see status_code) or -1 on timeout.
int wait_child(pid_t pid, int timeout_ms) {
    auto start = Clock::now();
    for (;;) {
        int status;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status_code(status);
        // An error from waitpid also gives -1, so callers cannot tell it from a timeout.
        if (r < 0) return -1;
        if (elapsed_ms(start) >= timeout_ms) return -1;
        sleep_ms(10);
    }
}

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> e2e_read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

E2eSession::~E2eSession() {
    stop();
}

bool E2eSession::start_display() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // -displayfd lets the server pick a free display number and tell us.
    xvfb_pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24",
                       "-nolisten", "tcp", "-noreset"},
                      {}, "", -1, -1, fds[1]);
    // The parent must drop its write end, or read would never see end of file if Xvfb quits
    // without reporting a number.
    close(fds[1]);
    std::string number;
    auto start = Clock::now();
    while (elapsed_ms(start) < 20000) {
        pollfd p = {fds[0], POLLIN, 0};
        // The number arrives as digits ended by a newline and is read byte by byte. The 200 ms
        // poll lets the loop recheck its own time limit.
        if (poll(&p, 1, 200) > 0) {
            char c;
            ssize_t n = ::read(fds[0], &c, 1);
            if (n <= 0) break;
            if (c == '\n') break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
}

bool E2eSession::start(const E2eOptions &options) {
    char dir_template[] = "/tmp/tarn-e2e-XXXXXX";
    if (!mkdtemp(dir_template)) return false;
    directory_ = dir_template;
    for (const E2eFile &file : options.files) {
        std::ofstream out(directory_ + "/" + file.name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(file.bytes.data()),
                  std::streamsize(file.bytes.size()));
        if (!out) return false;
    }
    if (!start_display()) return false;
    if (options.window_manager && !start_window_manager()) return false;

    std::vector<std::pair<std::string, std::string>> env = {
        {"DISPLAY", display_},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ASAN_OPTIONS", "detect_leaks=0"},
        // Without a ROM in the folder tarn runs as installed: its settings
        // go into the scratch folder's home, never the user's.
        {"HOME", directory_ + "/.home"},
        {"XDG_CONFIG_HOME", directory_ + "/.home/.config"},
        {"XDG_DATA_HOME", directory_ + "/.home/.local/share"},
    };
    // Added after the defaults, and spawn sets the variables in order with overwriting, so a
    // test's value wins over a default of the same name.
    for (const auto &e : options.env) env.push_back(e);
    std::vector<std::string> argv = {TARN_BINARY};
    for (const std::string &a : options.args) argv.push_back(a);
    // Output goes to files in the scratch folder, so log can read it while tarn still runs and no
    // full pipe can stall it.
    int out_fd = open((directory_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open((directory_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = spawn(argv, env, directory_, out_fd, err_fd);
    close(out_fd);
    close(err_fd);
    if (pid_ < 0) return false;
    // Here true means only that the fork worked; a binary that could not be executed shows up
    // later as exit code 127. No window is known, so capture fails and keys are sent without
    // setting the focus.
    if (!options.wait_for_window) return true;
    return find_window(options.window_timeout_ms);
}

// Waits until the window manager has claimed the screen (it announces
// itself on the root window), so that tarn's window is managed from the start.
bool E2eSession::start_window_manager() {
    window_manager_pid_ = spawn({"openbox"}, {{"DISPLAY", display_}}, "", -1, -1);
    auto start = Clock::now();
    while (elapsed_ms(start) < 20000) {
        std::vector<uint8_t> out;
        // The output is checked as well as the exit code: the property must name a window before
        // the manager counts as ready.
        if (run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out, 5000) == 0) {
            std::string text(out.begin(), out.end());
            if (text.find("window id") != std::string::npos) return true;
        }
        sleep_ms(100);
    }
    return false;
}

bool E2eSession::find_window(int timeout_ms) {
    auto start = Clock::now();
    while (elapsed_ms(start) < timeout_ms) {
        // Gives up at once if tarn has ended, instead of searching until the timeout.
        if (!running()) return false;
        std::vector<uint8_t> out;
        if (run({"xdotool", "search", "--name", "^TARN$"}, &out, 5000) == 0) {
            std::string ids(out.begin(), out.end());
            // The search prints one id per line and the first is taken. A failed focus does not
            // matter here, since key_down tries again.
            window_ = trim(ids.substr(0, ids.find('\n')));
            if (!window_.empty()) {
                focus();
                return true;
            }
        }
        sleep_ms(100);
    }
    return false;
}

// Returns the tool's exit code, 127 if it could not be executed, or -1 if it could not be started
// or ran out of time. Output passes through a file because nobody reads while wait_child waits,
// and a large picture would fill a pipe and block the tool.
int E2eSession::run(const std::vector<std::string> &argv, std::vector<uint8_t> *out,
                    int timeout_ms) {
    std::string path = directory_ + "/.command-output";
    int fd = out ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    pid_t child = spawn(argv, {{"DISPLAY", display_}}, "", fd, -1);
    if (fd >= 0) close(fd);
    if (child < 0) return -1;
    int code = wait_child(child, timeout_ms);
    // The child is killed and reaped, so it cannot linger as a zombie or keep writing to the
    // output file that is read next.
    if (code < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (out) *out = e2e_read_file(path);
    return code;
}

// No window manager runs, so the window is given the keyboard focus by hand;
// this fails while the window is not yet viewable, and is then tried again
// before the next key.
bool E2eSession::focus() {
    if (!focused_ && !window_.empty()) focused_ = run({"xdotool", "windowfocus", window_}) == 0;
    return focused_;
}

bool E2eSession::key_down(const std::string &keysym) {
    focus();
    return run({"xdotool", "keydown", keysym}) == 0;
}

bool E2eSession::key_up(const std::string &keysym) {
    return run({"xdotool", "keyup", keysym}) == 0;
}

// The keydown command has finished before the sleep starts, so the key stays down for at least
// hold_ms.
bool E2eSession::key_press(const std::string &keysym, int hold_ms) {
    if (!key_down(keysym)) return false;
    sleep_ms(hold_ms);
    return key_up(keysym);
}

// On failure the screen passed in keeps its former content.
bool E2eSession::capture(E2eScreen *screen) {
    if (window_.empty()) return false;
    std::vector<uint8_t> ppm;
    if (run({"import", "-window", window_, "-depth", "8", "ppm:-"}, &ppm) != 0) return false;
    return e2e_screen_from_ppm(ppm, screen);
}

bool E2eSession::wait_for(const std::function<bool(const E2eScreen &, const E2eText &)> &cond,
                          int timeout_ms) {
    auto start = Clock::now();
    // The body runs before the time is checked, so even a timeout of 0 makes one attempt. The
    // condition is tested before running, so a last picture taken as tarn ends still counts. After
    // a failure last_screen_ and last_text_ hold the latest good capture.
    do {
        if (capture(&last_screen_)) {
            last_text_ = e2e_text_from_screen(last_screen_);
            if (cond(last_screen_, last_text_)) return true;
        }
        if (!running()) return false;
        sleep_ms(50);
    } while (elapsed_ms(start) < timeout_ms);
    return false;
}

bool E2eSession::wait_for_text(int row, const std::string &text, int column, int timeout_ms) {
    return wait_for(
        [&](const E2eScreen &, const E2eText &t) {
            // Compares only text.size() characters from column on. Text reaching past column 31
            // can never match, and a column above 32 makes compare throw.
            return t.row(row).compare(size_t(column), text.size(), text) == 0;
        },
        timeout_ms);
}

// Sends the message a window manager sends for the close button, so tarn can shut down by itself.
// True means the event was sent, not that tarn has ended; wait_exit tells that.
bool E2eSession::close_window() {
    if (window_.empty()) return false;
    Display *x = XOpenDisplay(display_.c_str());
    if (!x) return false;
    Window w = Window(std::strtoul(window_.c_str(), nullptr, 10));
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(x, w, False, NoEventMask, &event);
    // Waits until the server has handled the event before the connection is closed.
    XSync(x, False);
    XCloseDisplay(x);
    return ok != 0;
}

bool E2eSession::send_signal(int signal_number) {
    return pid_ > 0 && kill(pid_, signal_number) == 0;
}

bool E2eSession::running() {
    if (pid_ <= 0) return false;
    // A child can be reaped only once, so the code is kept in status_ and later calls answer from
    // it without calling waitpid again.
    if (status_ >= 0) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status_code(status);
        return false;
    }
    return true;
}

// Returns -1 if tarn was never started or still runs at the deadline; it is not killed then.
int E2eSession::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto start = Clock::now();
    while (running()) {
        if (elapsed_ms(start) >= timeout_ms) return -1;
        sleep_ms(10);
    }
    return status_;
}

std::vector<uint8_t> E2eSession::read(const std::string &name) const {
    return e2e_read_file(directory_ + "/" + name);
}

// Reads the files in the scratch folder, so it must be called before stop removes them.
std::string E2eSession::log() const {
    std::vector<uint8_t> out = read("stdout.txt"), err = read("stderr.txt");
    return "display " + display_ + ", directory " + directory_ + "\n--- stdout\n" +
           std::string(out.begin(), out.end()) + "--- stderr\n" +
           std::string(err.begin(), err.end());
}

// The X clients go first and the server last. Pids are reset to -1 once reaped, so a second call,
// such as the destructor's, does not signal them again.
void E2eSession::stop() {
    if (running()) {
        kill(pid_, SIGKILL);
        wait_exit(5000);
    }
    if (window_manager_pid_ > 0) {
        kill(window_manager_pid_, SIGKILL);
        waitpid(window_manager_pid_, nullptr, 0);
        window_manager_pid_ = -1;
    }
    if (xvfb_pid_ > 0) {
        // SIGTERM lets Xvfb clean up its lock file and socket; SIGKILL follows only if it has not
        // ended within five seconds.
        kill(xvfb_pid_, SIGTERM);
        if (wait_child(xvfb_pid_, 5000) < 0) {
            kill(xvfb_pid_, SIGKILL);
            waitpid(xvfb_pid_, nullptr, 0);
        }
        xvfb_pid_ = -1;
    }
    const char *keep = getenv("TARN_E2E_KEEP");
    if (!directory_.empty() && !(keep && *keep == '1')) {
        // The error_code overload reports failure without throwing, which matters because stop
        // also runs from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}
