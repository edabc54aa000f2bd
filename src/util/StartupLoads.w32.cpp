// Library loads of program initialisation, linked into stub.exe only: the
// DLL search is locked to the system folder before anything else is loaded.
#include "util/Win64.h"

namespace {

// Loaded before main and kept for the life of the process; one that is
// missing is skipped. The rich-edit box needs RICHED32, its text layout the
// two script libraries.
struct StartupLoads {
  StartupLoads() {
    RestrictDllSearchToSystem();
    static const char* const kLibraries[] = {"shell32.dll", "USP10.dll", "MSLS31.dll", "RICHED32.DLL"};
    for (const char* name : kLibraries) LoadSystemLibrary(name);
  }
} const startupLoads __attribute__((init_priority(105)));

}  // namespace
