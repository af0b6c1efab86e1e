// Placeholder: the menu is being written.
#include "ui/menu.h"
#include "shell/shell_state.h"

void menu_run() { menu_active = 0; }
