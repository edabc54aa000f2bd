// Program entry of stub.exe; kept out of the Win32 library so that test
// programs can link that library with entries of their own.
//
// The stub starts here rather than in the C runtime's start-up code, which
// brings what the stub never uses (argument and wildcard expansion, math
// error hooks, thread-local callbacks, an exception filter of its own) and
// costs about 7 KiB. msvcrt.dll sets itself up when it is loaded; the steps
// kept are the ones the stub's own code relies on, in the runtime's order.
#include <windows.h>

#include "driver/Stub.h"

extern "C" {
void _pei386_runtime_relocator();  // fixes references to data imported without dllimport
void _fpreset();                   // the x87 precision the runtime sets before main
void __main();                     // runs the static constructors once
}

namespace {
typedef void (*ExitFn)();
// Each static object with a destructor registers one while it is built; the
// stub has a few dozen. A registration past the end fails, as the runtime's
// does when it runs out of memory, and that destructor is not run.
ExitFn g_atExit[128];
unsigned g_atExitCount = 0;
}  // namespace

// The destructors of static objects run after the stub's work, last built
// first, as exit() would run them.
extern "C" int atexit(ExitFn fn) {
  if (g_atExitCount == sizeof(g_atExit) / sizeof(g_atExit[0])) return -1;
  g_atExit[g_atExitCount++] = fn;
  return 0;
}

extern "C" void __stdcall StubStart() {
  _pei386_runtime_relocator();
  _fpreset();
  __main();
  const int code = StubEntry();
  while (g_atExitCount) g_atExit[--g_atExitCount]();
  ExitProcess(static_cast<UINT>(code));
}
