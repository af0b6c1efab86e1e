// --where: the settings file and the ROMs a run would use, for the user.
#pragma once
#include <cstdio>

// Reads the settings without creating them and finds the ROMs as the next
// reset would; prints one line each. Call after places_choose().
void where_print(FILE *out);
