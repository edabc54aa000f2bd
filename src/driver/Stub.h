// Program entry and path choice; the switch readers bound to this process.
#pragma once
#include <cstdint>
#include <string>

int StubEntry();  // the startup sequence; returns the process exit code
void DoRunStubWin();
bool X_ExeIsRunning();
bool ThisIs_Plain_AutoUpdate_Exe();
bool ThisIs_X_AutoUpdate_Exe();

std::string OwnParams();
std::string SwitchValue(const std::string& name, const std::string& def);
int64_t SwitchInt(const std::string& name, int64_t def);
bool HasSwitch(const std::string& name);
std::string OwnExePath();  // argument 0 of the command line, as given (full path)
