// Run-time folders: a per-folder cache that holds "*" until the first look-up,
// which finds nothing because the program defines no run-time folders.
#include "paths/RunTimeDir.h"

namespace {

std::string g_runTimeDirs[8] = {"*", "*", "*", "*", "*", "*", "*", "*"};  // filled by GetRunTimeDir

std::string LookUpRunTimeDir(int) { return std::string(); }

}  // namespace

std::string GetRunTimeDir(int n, bool) {
  if (n < 1 || n > 8) return std::string();
  std::string& slot = g_runTimeDirs[n - 1];
  if (slot == "*") slot = LookUpRunTimeDir(n);
  // Empty stays empty with or without the backslash request.
  return slot;
}
