// A visible top-level window for the box test programs to pass as a box's owner.
#pragma once
#include <windows.h>

inline HWND MakeOwnerWindow(const char* className) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, className, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
  SetActiveWindow(w);
  return w;
}
