#include "shell/monitor_link.h"

#include "monitor/monitor.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/keyboard_scan.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/quit.h"
#include "shell/shell_state.h"

#include <SDL.h>

namespace {

constexpr int IDLE_EVENTS = 16; // window events taken per pass while stopped

bool f9_held;

// While the monitor holds the machine: the window is redrawn when it lost its
// picture and can be closed; a signal ends the run.
void link_idle() {
    if (quit_signal) emulator_running = 0;
    if (launch_options.headless) return;
    for (int i = 0; i < IDLE_EVENTS; i++) keyboard_take_event();
    host_present_if_damaged(framebuffer.pixels);
}

int link_load_file(const char *path) {
    bool basic_program = false;
    return launch_load_file(path, &basic_program);
}

void link_frame_keys() {
    if (launch_options.headless) return;
    const bool held = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_F9] != 0;
    if (held && !f9_held) monitor_request_stop("F9");
    f9_held = held;
}

} // namespace

int monitor_link_start() {
    const LaunchOptions &o = launch_options;
    MonitorOptions options{};
    options.commands_from_stdin = o.monitor != 0;
    options.port = o.monitor_port;
    options.break_at = o.break_at;
    options.symbol_path = o.symbol_path;
    options.secret_path = o.monitor_secret_path;
    return monitor_start(options, MonitorHost{link_idle, link_load_file, link_frame_keys});
}
