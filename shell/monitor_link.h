// The monitor as part of the running program: its options, the window kept
// alive while it is stopped, F9, and loadvz through the launcher.
#pragma once

// After the command line was applied, before the first frame.
// Returns the number of monitor options that could not be used.
int monitor_link_start();
