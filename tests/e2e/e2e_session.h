// End-to-end harness: runs the real `tarn` binary on its own Xvfb display
// and drives it like a user, with real X key events (xdotool) and real window
// captures (ImageMagick `import`).
//
// Usage (link the library `tarn_e2e`; a test links it instead of tarn_core):
//
//   E2eSession s;
//   E2eOptions o;
//   o.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};  // scratch dir contents
//   o.args = {"-c", "tape"};                   // tarn's arguments
//   o.env = {{"SDL_AUDIODRIVER", "disk"}};      // extra environment (default audio: dummy)
//   ASSERT_TRUE(s.start(o)) << s.log();         // Xvfb + tarn + its "TARN" window
//   ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump();
//   s.key_press("a");                           // down, held ~100 ms, up
//   s.key_down("Shift_L"); ...; s.key_up("Shift_L");
//   E2eScreen pic; s.capture(&pic);             // palette indices, 320 x 240
//   s.wait_for([](const E2eScreen &p, const E2eText &t) { return ...; });
//   s.close_window();                           // WM_DELETE_WINDOW, like the close button
//   EXPECT_EQ(s.wait_exit(), 0);                // exit status; 128 + n after signal n
//
// Everything is torn down by the destructor (tarn killed if still running,
// Xvfb stopped, scratch directory removed; set TARN_E2E_KEEP=1 to keep it).
// Waits poll with generous timeouts so that the tests hold under load and in
// the sanitizer build. The tarn process runs with ASAN_OPTIONS=detect_leaks=0
// unless the options say otherwise (X and SDL libraries keep allocations).
//
// Compile definitions for users: TARN_BINARY (path of tarn), TARN_E2E_TEST_ROM
// (the test ROM built from test_rom.asm; see its header for what it shows).
#pragma once
#include "tests/e2e/e2e_screen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct E2eFile {
    std::string name; // relative to the scratch directory
    std::vector<uint8_t> bytes;
};

struct E2eOptions {
    std::vector<E2eFile> files;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env; // set for tarn only
    bool wait_for_window = true;                          // false: start() returns once tarn runs
    // Runs a window manager (openbox) on the display before tarn: needed for
    // what only a window manager does, such as full screen.
    bool window_manager = false;
    int window_timeout_ms = 30000;
};

std::vector<uint8_t> e2e_read_file(const std::string &path);

class E2eSession {
  public:
    E2eSession() = default;
    E2eSession(const E2eSession &) = delete;
    E2eSession &operator=(const E2eSession &) = delete;
    ~E2eSession();

    // Starts Xvfb on a free display, writes the files, runs tarn in the
    // scratch directory and (by default) waits for its window "TARN".
    bool start(const E2eOptions &options);

    // The X window id of tarn's window (as xdotool prints it), "" if none.
    const std::string &window() const { return window_; }
    const std::string &directory() const { return directory_; }
    const std::string &display() const { return display_; }
    pid_t pid() const { return pid_; }

    // Real key events to the focused tarn window; names are X keysyms
    // ("a", "Shift_L", "Control_L", "Left", "BackSpace", "Tab", "F1", ...).
    // The emulator samples the keyboard once per frame: key_press holds the
    // key for hold_ms (default 100 ms) between down and up.
    bool key_down(const std::string &keysym);
    bool key_up(const std::string &keysym);
    bool key_press(const std::string &keysym, int hold_ms = 100);

    // Captures the window into palette indices (rows 0-239).
    bool capture(E2eScreen *screen);
    // Polls captures until cond holds or timeout_ms passes; the last capture
    // stays available as last_screen()/last_text().
    bool wait_for(const std::function<bool(const E2eScreen &, const E2eText &)> &cond,
                  int timeout_ms = 20000);
    // Waits until text row `row` starts at `column` with `text` (ASCII).
    bool wait_for_text(int row, const std::string &text, int column = 0, int timeout_ms = 20000);
    const E2eScreen &last_screen() const { return last_screen_; }
    const E2eText &last_text() const { return last_text_; }

    // Asks the window to close as a window manager's close button does
    // (WM_DELETE_WINDOW client message).
    bool close_window();
    bool send_signal(int signal_number);
    // Waits for tarn to end: its exit status, 128 + n if signal n ended it,
    // -1 on timeout (the process is then left running).
    int wait_exit(int timeout_ms = 20000);
    bool running();

    // Reads a file of the scratch directory (tarn's stdout is "stdout.txt").
    std::vector<uint8_t> read(const std::string &name) const;
    std::string log() const; // tarn's stdout and stderr, for failure messages

    // Runs a command on this display (xdotool, import...); its exit status,
    // -1 if it could not run or timed out. Standard output into *out if given.
    int run(const std::vector<std::string> &argv, std::vector<uint8_t> *out = nullptr,
            int timeout_ms = 20000);

  private:
    bool start_display();
    bool start_window_manager();
    bool find_window(int timeout_ms);
    bool focus();
    void stop();

    std::string directory_;
    std::string display_;
    std::string window_;
    pid_t xvfb_pid_ = -1;
    pid_t window_manager_pid_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool focused_ = false;
    E2eScreen last_screen_;
    E2eText last_text_;
};
