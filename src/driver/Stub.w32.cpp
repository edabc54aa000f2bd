// Program entry and path choice.
#include <windows.h>
#include "driver/Stub.h"
#include "driver/StubGlob.h"

int StubEntry() { return ProcessExitCode; }
