// Program entry and path choice.
#pragma once

int StubEntry();  // the startup sequence; returns the process exit code
void DoRunStubWin();
