// Definitions of the driver's process-wide state (see StubGlob.h).
#include "driver/StubGlob.h"

std::string StubClassName;
int32_t ProcessExitCode = 0;
