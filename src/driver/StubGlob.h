// Process-wide state of the stub driver, in one place.
#pragma once
#include <cstdint>
#include <string>

class TGFileInfo;

extern TGFileInfo* OwnFileInfo;        // startup: payload of the running exe; freed at the end
extern bool ThisIs_AutoUpdateProg;     // startup: header IsAgent != 0
extern std::string StubClassName;      // DoRunStubWin: class of the main window
extern int32_t ProcessExitCode;        // setup run: the engine's exit code (0 otherwise)
