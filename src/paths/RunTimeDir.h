// Run-time folders 1 to 8 (the "<RunTimeDir_n>" macros): the program defines
// none, so each is looked up once and comes back empty.
#pragma once
#include <string>

std::string GetRunTimeDir(int n, bool withBackslash = false);
