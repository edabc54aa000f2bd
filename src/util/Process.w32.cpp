// The running process's own executable path and command line, read once, and
// the switch readers bound to them.
#include <windows.h>

#include "util/CmdLine.h"
#include "util/Process.h"

std::string OwnExePath() {
  static std::string path;
  if (path.empty()) {
    char buf[MAX_PATH + 1] = {0};
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // Only a complete path is kept: a zero result or one that fills the buffer (cut off) leaves it
    // empty, so the next call asks the system again.
    if (n > 0 && n < sizeof buf) path.assign(buf, n);
  }
  return path;
}

std::string OwnCommandLine() {
  static const std::string cmdLine = GetCommandLineA();
  return cmdLine;
}

std::string OwnParams() {
  static std::string params;
  static bool done = false;
  // The flag, not an empty text, marks the work as done, so an empty parameter text is also worked
  // out only once.
  if (!done) {
    params = OwnParamsOf(OwnCommandLine(), OwnExePath());
    done = true;
  }
  return params;
}

std::string SwitchValue(const char* name, const char* def) {
  return SwitchValueIn(OwnParams(), name, def);
}

int64_t SwitchInt(const char* name, int64_t def) { return SwitchIntIn(OwnParams(), name, def); }

bool HasSwitch(const char* name) { return HasSwitchIn(OwnParams(), name); }
