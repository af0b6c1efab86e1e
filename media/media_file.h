// Opening the user's files for the devices and loaders.
#pragma once
#include <cstdio>

// fopen, except that a directory counts as a file that cannot be opened:
// glibc opens one for reading, and every read then fails quietly.
FILE *media_file_open(const char *path, const char *mode);
