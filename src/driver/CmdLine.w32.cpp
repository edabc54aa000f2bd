// The switch readers bound to this process's own command line (kept apart from
// the program entry so that test programs can use them alone).
#include <windows.h>
#include "driver/CmdLine.h"
#include "driver/Stub.h"
#include "paths/ShellDir.h"

std::string OwnExePath() {
  static std::string path;
  if (path.empty()) path = GetExePath();
  return path;
}

std::string OwnParams() {
  static std::string params;
  static bool done = false;
  if (!done) {
    params = OwnParamsOf(GetCommandLineA(), OwnExePath());
    done = true;
  }
  return params;
}

std::string SwitchValue(const std::string& name, const std::string& def) {
  return SwitchValueIn(OwnParams(), name, def);
}

int64_t SwitchInt(const std::string& name, int64_t def) { return SwitchIntIn(OwnParams(), name, def); }

bool HasSwitch(const std::string& name) { return HasSwitchIn(OwnParams(), name); }
