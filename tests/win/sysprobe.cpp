// Test program for the system-information layer: prints key=value lines.
//   sysprobe info              platform, names, screen, switches
//   sysprobe version [PATH]    GetExeVersion of PATH (of itself when absent)
//   sysprobe windows           owner chains, class and title texts
//   sysprobe pump              what the responsive waits dispatch and keep
//   sysprobe shell FILE [ARGS] ShellOpen result
//   sysprobe load NAME         LoadSystemLibrary result (module path or <none>)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/Win64.h"

namespace {

// Strings are printed as they are, without escaping, so a text holding a newline would split its
// key=value line.
void Put(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }
// Flag and count results print through this overload as integers, so a true test prints 1 and a
// false one prints 0.
void Put(const char* key, long long value) { std::printf("%s=%lld\n", key, value); }

// Prints a window handle as a decimal number, so a null handle prints 0.
std::string WindowId(HWND w) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)));
  return buf;
}

// Counts the WM_APP + 1 messages that reached CountProc. Pump reads it after each wait without
// resetting it, so the second reading includes the first three messages.
int g_posted = 0;
LRESULT CALLBACK CountProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP + 1) {
    ++g_posted;
    return 0;
  }
  // Every other message takes the default handling, so creating and destroying the window works as
  // usual.
  return DefWindowProcA(w, m, wp, lp);
}

// A 10 by 10 popup at the origin, owned by owner. It has no WS_VISIBLE, so it is never shown.
HWND MakeWindow(const char* cls, const char* title, HWND owner) {
  return CreateWindowExA(0, cls, title, WS_POPUP, 0, 0, 10, 10, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
}

int Info() {
  Put("winnt", IsWinNT());
  Put("win8", IsWindows8OrLater());
  Put("wow64", IsWow64Capable());
  // A second call, so a run shows whether a repeated query agrees with the first.
  Put("wow64_again", IsWow64Capable());
  Put("user", GetLoggedUserName());
  Put("computer", GetComputerNameText());
  Put("verkey", WindowsVersionKey());
  Put("owner", GetRegisteredOwner());
  Put("org", GetRegisteredOrganization());
  Put("domain", GetAccountDomain(GetLoggedUserName()));
  Put("curdomain", GetCurrentDomainName());
  // An account name that should not exist, to show what GetAccountDomain returns when the lookup
  // fails.
  Put("nodomain", GetAccountDomain("no-such-account-zq"));
  Put("dpi", ScreenDpiY());
  Put("pt12", PointsToPixels(12));
  Put("pt0", PointsToPixels(0));
  RECT wa = GetWorkArea();
  Put("workarea", std::to_string(wa.left) + "," + std::to_string(wa.top) + "," + std::to_string(wa.right) + "," +
                      std::to_string(wa.bottom));
  // An odd height and a size far beyond a usual work area show how centering rounds and what
  // happens when the window does not fit.
  POINT c = CenterInWorkArea(200, 101);
  Put("center", std::to_string(c.x) + "," + std::to_string(c.y));
  POINT big = CenterInWorkArea(3001, 2001);
  Put("center_big", std::to_string(big.x) + "," + std::to_string(big.y));
  Put("devswitch", DevSwitchOn());
  Put("autoplay_initial", AutoPlayCancelMessage());
  SetAutoPlaySuppression(true);
  Put("autoplay_on", AutoPlayCancelMessage());
  // RegisterWindowMessageA returns the same number for the same name within a session. This value
  // can be compared with autoplay_on.
  Put("autoplay_registered", RegisterWindowMessageA("QueryCancelAutoPlay"));
  SetAutoPlaySuppression(false);
  Put("autoplay_off", AutoPlayCancelMessage());
  return 0;
}

// Builds the owner chain a, then b owned by a, then c owned by b, plus d with a 1500-character
// title. These show root-owner walks, null handles and long texts.
int Windows() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ProbeClass.Of.Some.Length";
  RegisterClassA(&wc);
  HWND a = MakeWindow(wc.lpszClassName, "Root window", nullptr);
  HWND b = MakeWindow(wc.lpszClassName, "Owned once", a);
  HWND c = MakeWindow(wc.lpszClassName, "Owned twice", b);
  // title_long_len shows how much of an over-long title GetWindowTitleText keeps.
  std::string longTitle(1500, 'T');
  HWND d = MakeWindow(wc.lpszClassName, longTitle.c_str(), nullptr);
  Put("root_of_a", GetRootOwner(a) == a);
  Put("root_of_b", GetRootOwner(b) == a);
  Put("root_of_c", GetRootOwner(c) == a);
  Put("root_of_null", WindowId(GetRootOwner(nullptr)));
  Put("class_c", GetWindowClassText(c));
  Put("class_null", GetWindowClassText(nullptr));
  Put("title_c", GetWindowTitleText(c));
  Put("title_null", GetWindowTitleText(nullptr));
  Put("title_long_len", GetWindowTitleText(d).size());
  return 0;
}

int Pump() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ProbePump";
  RegisterClassA(&wc);
  HWND w = MakeWindow(wc.lpszClassName, "pump", nullptr);
  // The three messages are queued before any wait, so posted_dispatched=3 means the first wait
  // dispatched all of them.
  for (int i = 0; i < 3; ++i) PostMessageA(w, WM_APP + 1, 0, 0);
  int64_t t0 = MilliClock();
  WaitPumping(0, 120);
  int64_t t1 = MilliClock();
  Put("posted_dispatched", g_posted);
  // The second argument of WaitPumping is the total wait in milliseconds, so the clock should move
  // at least 120 across it.
  Put("clock_advanced_by_total", t1 - t0 >= 120);
  PostMessageA(w, WM_APP + 1, 0, 0);
  WaitPumping(5, 0);  // a total of 0 still pumps once
  Put("zero_total_dispatched", g_posted);
  // A quit request met during a wait must still reach the main loop.
  PostQuitMessage(7);
  // PostQuitMessage only marks the queue. quit_kept=1 means neither the wait nor YieldX swallowed
  // the quit, so the loop below still finds it.
  WaitPumping(5, 30);
  YieldX(1);
  MSG m;
  bool quit = false;
  long long code = -1;
  // Messages before WM_QUIT are removed without being dispatched. The loop stops at the quit,
  // whose wParam carries the 7 given above.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quit = true;
      code = static_cast<long long>(m.wParam);
      break;
    }
  }
  Put("quit_kept", quit);
  Put("quit_code", code);
  int64_t prev = MilliClock();
  bool monotonic = true;
  // 100000 back-to-back readings, each compared with the one before. One step backwards clears
  // monotonic.
  for (int i = 0; i < 100000; ++i) {
    int64_t now = MilliClock();
    if (now < prev) monotonic = false;
    prev = now;
  }
  Put("clock_monotonic", monotonic);
  return 0;
}

std::string LoadedPath(HMODULE h) {
  if (!h) return "<none>";
  // The buffer is zero-filled and one character longer than the size passed, so the path stays
  // terminated even when it is cut short.
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(h, path, MAX_PATH);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means no command, an unknown command or a missing argument.
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "info") return Info();
  if (cmd == "version") {
    // An empty path stands for the running program itself.
    Put("version", GetExeVersion(argc > 2 ? argv[2] : ""));
    return 0;
  }
  if (cmd == "windows") return Windows();
  if (cmd == "pump") return Pump();
  if (cmd == "shell" && argc > 2) {
    // SW_HIDE keeps any window the opened file shows out of sight during tests.
    Put("shell", ShellOpen(argv[2], argc > 3 ? argv[3] : "", SW_HIDE));
    return 0;
  }
  if (cmd == "load" && argc > 2) {
    Put("load", LoadedPath(LoadSystemLibrary(argv[2])));
    return 0;
  }
  return 2;
}
