// Loads a system library (default "USP10.dll") the way the test asks and writes
// the loaded module's path to OUTFILE.
// Usage: plant_probe.exe plain|system|restricted OUTFILE [LIBRARY]
//   plain       LoadLibraryA by bare name (the normal search order)
//   system      LoadSystemLibrary
//   restricted  RestrictDllSearchToSystem, then LoadLibraryA by bare name
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "util/Win64.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* lib = argc > 3 ? argv[3] : "USP10.dll";
  HMODULE h = nullptr;
  if (std::strcmp(argv[1], "plain") == 0) {
    h = LoadLibraryA(lib);
  } else if (std::strcmp(argv[1], "system") == 0) {
    h = LoadSystemLibrary(lib);
  } else if (std::strcmp(argv[1], "restricted") == 0) {
    RestrictDllSearchToSystem();
    h = LoadLibraryA(lib);
  } else {
    return 2;
  }
  char path[MAX_PATH + 1] = "<none>";
  if (h) GetModuleFileNameA(h, path, MAX_PATH);
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 3;
  std::fprintf(f, "%s\r\n", path);
  std::fclose(f);
  return h ? 0 : 1;
}
