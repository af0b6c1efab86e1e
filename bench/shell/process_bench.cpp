// The real tarn binary under Xvfb at frame rate NORMAL (the default), showing
// the test ROM's still text screen: processor use over 10 s, from
// /proc/<pid>/stat (user + system time of all its threads).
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

} // namespace

int main() {
    E2eSession s;
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};
    if (!s.start(options) || !s.wait_for_text(0, "TARN TEST ROM")) {
        fprintf(stderr, "tarn did not start:\n%s\n", s.log().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = process_cpu_seconds(s.pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu = process_cpu_seconds(s.pid()) - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("tarn under Xvfb, NORMAL, text screen: processor %.2f%% of one core over %.1f s\n",
           100.0 * cpu / wall, wall);
    s.close_window();
    return s.wait_exit() == 0 ? 0 : 1;
}
