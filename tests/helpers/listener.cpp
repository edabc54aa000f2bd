// Test program: a listener window for the notices a running agent posts.
// Usage: listener OUTFILE [MAX_SECONDS]
// Writes "hwnd=N" and "msg=M" (decimal) first, then one "note=CODE,VALUE" line
// per notice as it arrives (flushed at once). For code 50 it also writes
// "class50=NAME", the window class of the handle it was given. Ends when
// OUTFILE.stop appears or after MAX_SECONDS (default 120).
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

static const UINT kListenMsg = WM_APP + 11;
static FILE* g_out = nullptr;

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kListenMsg) {
    std::fprintf(g_out, "note=%lu,%ld\n", (unsigned long)wp, long(lp));
    if (wp == 50) {
      char cls[256] = {};
      GetClassNameA(HWND(lp), cls, sizeof cls);
      std::fprintf(g_out, "class50=%s\n", cls);
    }
    std::fflush(g_out);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_out = std::fopen(argv[1], "w");
  if (!g_out) return 2;
  const DWORD maxMs = DWORD(argc > 2 ? std::atoi(argv[2]) : 120) * 1000;
  const std::string stopFile = std::string(argv[1]) + ".stop";

  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "StubTestListener";
  RegisterClassA(&wc);
  // A top-level (hidden) window: message-only windows cannot be reached by
  // a handle passed between processes in every Wine version.
  HWND me = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  std::fprintf(g_out, "hwnd=%lu\nmsg=%u\n", (unsigned long)(uintptr_t)me, kListenMsg);
  std::fflush(g_out);

  const DWORD start = GetTickCount();
  while (GetTickCount() - start < maxMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (GetFileAttributesA(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES) break;
  }
  std::fclose(g_out);
  return 0;
}
