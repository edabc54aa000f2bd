// System information and services (Win32): platform tests, names, version,
// screen, clock and the responsive waits, AutoPlay suppression, start-up loads.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "util/Utils.h"

bool IsWinNT();
bool IsWindows8OrLater();
bool IsWow64Capable();
std::string GetLoggedUserName();
std::string GetComputerNameText();
std::string WindowsVersionKey();
std::string GetRegisteredOwner();
std::string GetRegisteredOrganization();
std::string GetAccountDomain(const std::string& account);
std::string GetCurrentDomainName();
std::string GetExeVersion(const std::string& path = std::string());  // "a.b.c.d" or empty

int ScreenDpiY();
int PointsToPixels(int points);
RECT GetWorkArea();
POINT CenterInWorkArea(int width, int height);
HWND GetRootOwner(HWND wnd);
std::string GetWindowClassText(HWND wnd);
std::string GetWindowTitleText(HWND wnd);

bool ShellOpen(const std::string& file, const std::string& params, int showCmd);
int64_t MilliClock();
// The local date and time; the milliseconds go to *milliseconds when given.
DateTime LocalDateTime(int* milliseconds = nullptr);
void YieldX(DWORD ms);
void WaitPumping(DWORD step, DWORD totalMs);
// One pass over the waiting messages, without sleeping, unless a pass ran in
// the last 20 ms: each pass costs a trip to the window system (at one per
// piece of a transfer a large share of its time), and 20 ms still keeps the
// windows responsive. For loops that work between their passes.
void PumpWaitingMessages();
void SetAutoPlaySuppression(bool on);
UINT AutoPlayCancelMessage();
bool DevSwitchOn();

// Loads a system library by name from the system folder only (never from the
// folder the stub runs from); critical-error boxes suppressed.
// A bare file name only: a name with a folder part gives nullptr.
HMODULE LoadSystemLibrary(const char* name);
// Limits the DLL search of every later load (including the delay loads of
// system libraries) to the system folder where the system allows it, or at
// least takes the current folder out of the search order.
void RestrictDllSearchToSystem();
// RestrictDllSearchToSystem, then the system libraries the windows need later
// are loaded from the system folder and kept. The program entry calls it first.
void LoadStartupLibraries();
// An export of a loaded module as a typed function pointer; nullptr when the
// module is null or does not export the name.
template <class Fn>
inline Fn BindProc(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
