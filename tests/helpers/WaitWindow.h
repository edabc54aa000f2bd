// Shared by the test programs that talk to a running stub: its main window
// appears some time after the process starts.
#pragma once
#include <windows.h>

// The first top-level window of the class, looked for every 50 ms for up to
// 30 s; null when none came.
inline HWND WaitForWindowOfClass(const char* className) {
  HWND found = nullptr;
  for (int i = 0; i < 600 && !found; i++) {
    found = FindWindowA(className, nullptr);
    if (!found) Sleep(50);
  }
  return found;
}
