// Library loads of program initialisation: the DLL search is locked to the
// system folder before anything else is loaded.
#include "util/Win64.h"

// Called first by the program entry; the libraries stay loaded for the life
// of the process, and one that is missing is skipped. The rich-edit box needs
// RICHED32, its text layout the two script libraries.
void LoadStartupLibraries() {
  RestrictDllSearchToSystem();
  static const char* const kLibraries[] = {"shell32.dll", "USP10.dll", "MSLS31.dll", "RICHED32.DLL"};
  for (const char* name : kLibraries) LoadSystemLibrary(name);
}
