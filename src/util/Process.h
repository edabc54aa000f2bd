// Facts of the running process: its own executable, its command line and the
// switches on it. Each is read from the system on first use and kept.
#pragma once
#include <cstdint>
#include <string>

// Full path of the running executable; empty when the system cannot say.
std::string OwnExePath();
// The command line as the process received it.
std::string OwnCommandLine();
// The command line without the program's own path (see OwnParamsOf).
std::string OwnParams();
// The switch readers of util/CmdLine.h applied to OwnParams.
std::string SwitchValue(const char* name, const char* def);
int64_t SwitchInt(const char* name, int64_t def);
bool HasSwitch(const char* name);
