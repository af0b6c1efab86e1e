// The real tarn binary under Xvfb at frame rate NORMAL (the default), showing
// the test ROM's still text screen (or a ROM given as the argument), and then
// with the menu open: processor use over 10 s each, from /proc/<pid>/stat
// (user + system time of all its threads).
#include "tests/e2e/e2e_session.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Fields after the command name in parentheses; utime and stime are 14 and 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; i++) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Processor use of the process over `seconds`, in percent of one core.
double process_cpu_percent(pid_t pid, int seconds) {
    double cpu0 = process_cpu_seconds(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu = process_cpu_seconds(pid) - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return 100.0 * cpu / wall;
}

} // namespace

// shell_process_bench [system ROM file]: the test ROM's still text screen by
// default, or the given ROM (for example the free ROM at READY).
int main(int argc, char **argv) {
    const bool own_rom = argc > 1;
    E2eSession s;
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(own_rom ? argv[1] : TARN_E2E_TEST_ROM)}};
    if (!s.start(options) || (!own_rom && !s.wait_for_text(0, "TARN TEST ROM"))) {
        fprintf(stderr, "tarn did not start:\n%s\n", s.log().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(own_rom ? 3 : 1));
    const char *screen = own_rom ? argv[1] : "text screen";
    printf("tarn under Xvfb, NORMAL, %s: processor %.2f%% of one core over 10 s\n", screen,
           process_cpu_percent(s.pid(), 10));
    s.key_press("Tab");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    printf("tarn under Xvfb, menu open: processor %.2f%% of one core over 10 s\n",
           process_cpu_percent(s.pid(), 10));
    s.close_window();
    return s.wait_exit() == 0 ? 0 : 1;
}
