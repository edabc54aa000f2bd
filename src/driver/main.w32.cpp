// Program entry of stub.exe; kept out of the Win32 library so that test
// programs can link that library with entries of their own.
#include "driver/Stub.h"

int main() { return StubEntry(); }
