// Placeholder: the settings file is being written.
#include "config/config.h"

MachineConfig config;

void config_load() {}
void config_save() {}
void config_apply_keyword(const char *) {}
