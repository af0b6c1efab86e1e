// Placeholder: idle answers until this device is written.
#include "media/snapshot.h"

int snapshot_load_file(const char *) { return 1; }
void snapshot_load(const char *) {}
