// Library loads of program initialisation: the DLL search is locked to the
// system folder before anything else is loaded.
#include "util/Win64.h"

// Called first by the program entry; the libraries stay loaded for the life
// of the process, and one that is missing is skipped. The rich-edit box needs
// RICHED32, its text layout the two script libraries. The theme library
// loads MSIMG32 (and DWMAPI on Vista and later) only when a control is first
// drawn, by bare name and, on systems without the default-directories
// setting, from the program's folder first: taken here from the system
// folder, those later loads find them already in memory.
void LoadStartupLibraries() {
  RestrictDllSearchToSystem();
  static const char* const kLibraries[] = {"UxTheme.dll",  "MSIMG32.dll", "dwmapi.dll", "shell32.dll",
                                           "USP10.dll",    "MSLS31.dll",  "RICHED32.DLL"};
  for (const char* name : kLibraries) LoadSystemLibrary(name);
}
