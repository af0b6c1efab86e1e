// ".VZ" program snapshots: a 24-byte header and the program bytes.
#pragma once

// Loads the file into memory; 0 on success, 1 when it cannot be opened
// (the machine is then left as it was).
int snapshot_load_file(const char *path);

// The command line's load: a file that cannot be opened ends the process
// with exit status 1.
void snapshot_load(const char *path);
