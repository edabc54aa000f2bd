// The command-line syntax every switch of the system is read with
// (platform-free forms; util/Process.h has the ones bound to this process).
#pragma once
#include <cstdint>
#include <string>

// The command line without the program's own path. exePath is argument 0 as
// the process knows it (its file name is matched first).
std::string OwnParamsOf(const std::string& cmdLine, const std::string& exePath);
std::string SwitchValueIn(const std::string& params, const std::string& name, const std::string& def);
int64_t SwitchIntIn(const std::string& params, const std::string& name, int64_t def);
bool HasSwitchIn(const std::string& params, const std::string& name);
// Removes the first occurrence of sw (exact case) up to the next "/".
std::string RemoveSwitch(const std::string& text, const std::string& sw);
