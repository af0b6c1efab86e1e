// The on-screen menu opened with Tab.
#pragma once

void menu_run();
