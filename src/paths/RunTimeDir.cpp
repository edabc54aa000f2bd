// Run-time folders: a per-folder cache filled at the first look-up, which
// finds nothing because the program defines no run-time folders.
#include "paths/RunTimeDir.h"

namespace {

std::string g_runTimeDirs[8];      // filled by GetRunTimeDir
bool g_runTimeDirKnown[8] = {};    // whether the slot above holds the look-up's answer

std::string LookUpRunTimeDir(int) { return std::string(); }

}  // namespace

std::string GetRunTimeDir(int n, bool) {
  if (n < 1 || n > 8) return std::string();
  std::string& slot = g_runTimeDirs[n - 1];
  if (!g_runTimeDirKnown[n - 1]) {
    slot = LookUpRunTimeDir(n);
    g_runTimeDirKnown[n - 1] = true;
  }
  // Empty stays empty with or without the backslash request.
  return slot;
}
