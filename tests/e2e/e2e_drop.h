// Dropping files on a window as a file manager does: the XDND protocol from a
// small X client of our own (enter, position, drop, then the selection
// request answered with a text/uri-list of the files).
#pragma once
#include <string>
#include <vector>

// Drops the files (absolute paths) on `window` (its X id as a decimal
// string) on `display`. True once the target has said the drop is finished;
// false if it refused it or timeout_ms passed.
bool e2e_drop_files(const std::string &display, const std::string &window,
                    const std::vector<std::string> &paths, int timeout_ms = 20000);
