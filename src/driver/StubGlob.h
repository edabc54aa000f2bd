// Process-wide state of the stub driver, in one place. The own payload and the
// role live in payload/OwnPayload.h, the agent's state in agent/StubAU.h.
#pragma once
#include <cstdint>
#include <string>

extern std::string StubClassName;  // DoRunStubWin: class of the main window
extern int32_t ProcessExitCode;    // the setup run's result: the engine's exit code (0 otherwise)
