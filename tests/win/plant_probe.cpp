// Loads system libraries (default "USP10.dll") the way the test asks and writes
// each loaded module's path to OUTFILE, one line each ("<none>" when missing).
// Usage: plant_probe.exe plain|system|restricted OUTFILE [LIBRARY...]
//   plain       LoadLibraryA by bare name (the normal search order)
//   system      LoadSystemLibrary
//   restricted  RestrictDllSearchToSystem, then LoadLibraryA by bare name
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "util/Win64.h"

static HMODULE Load(const char* mode, const char* lib) {
  if (std::strcmp(mode, "plain") == 0) return LoadLibraryA(lib);
  if (std::strcmp(mode, "system") == 0) return LoadSystemLibrary(lib);
  RestrictDllSearchToSystem();
  return LoadLibraryA(lib);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* mode = argv[1];
  if (std::strcmp(mode, "plain") != 0 && std::strcmp(mode, "system") != 0 && std::strcmp(mode, "restricted") != 0)
    return 2;
  static const char* const kDefault[] = {"USP10.dll"};
  const char* const* libs = argc > 3 ? argv + 3 : kDefault;
  const int count = argc > 3 ? argc - 3 : 1;
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 3;
  int rc = 0;
  for (int i = 0; i < count; ++i) {
    HMODULE h = Load(mode, libs[i]);
    char path[MAX_PATH + 1] = "<none>";
    if (h) GetModuleFileNameA(h, path, MAX_PATH);
    else rc = 1;
    std::fprintf(f, "%s\r\n", path);
  }
  std::fclose(f);
  return rc;
}
