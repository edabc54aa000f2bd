// Test program: talks to a running stub's main window the way an installed
// product does. Usage: agentmsg CLASS OUTFILE [HOLD_MS]
// HOLD_MS: pause before the close requests (lets a test start a second copy).
// Registers itself as listener (wm_LocalMsg), records the notifications it
// gets, sends wm_AgentMsg queries, then closes the window twice and reports
// whether it survived the first close. Results go to OUTFILE as key=value lines.
#include <windows.h>

#include "../helpers/WaitWindow.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const UINT kListenMsg = WM_APP + 7;
static std::vector<std::pair<WPARAM, LPARAM>> g_notes;

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kListenMsg) {
    g_notes.push_back({wp, lp});
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

static void Pump(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  while (int(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  HWND target = WaitForWindowOfClass(argv[1]);
  std::fprintf(out, "found=%d\n", target ? 1 : 0);
  if (!target) return std::fclose(out), 1;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "AgentMsgListener";
  RegisterClassA(&wc);
  HWND me = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);

  RECT rc;
  GetWindowRect(target, &rc);
  char title[256] = {};
  GetWindowTextA(target, title, sizeof title);
  std::fprintf(out, "rect=%ld,%ld,%ld,%ld\ntitle=%s\nvisible=%d\n", rc.left, rc.top, rc.right - rc.left,
               rc.bottom - rc.top, title, IsWindowVisible(target) ? 1 : 0);
  // Children: class, rectangle in client coordinates, visibility, styles.
  for (HWND c = GetWindow(target, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64] = {};
    GetClassNameA(c, cls, sizeof cls);
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, target, reinterpret_cast<POINT*>(&r), 2);
    std::fprintf(out, "child=%s,%ld,%ld,%ld,%ld,%d,%08lx,%08lx\n", cls, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, IsWindowVisible(c) ? 1 : 0, GetWindowLongA(c, GWL_STYLE),
                 GetWindowLongA(c, GWL_EXSTYLE));
  }

  SendMessageA(target, 0x464, WPARAM(me), kListenMsg);
  Pump(500);
  for (auto& n : g_notes) std::fprintf(out, "note=%u,%ld\n", unsigned(n.first), long(n.second));
  std::fprintf(out, "listener_hwnd_ok=%d\n", !g_notes.empty() && HWND(g_notes[0].second) == target ? 1 : 0);
  g_notes.clear();

  std::fprintf(out, "agentmsg6=%ld\n", long(SendMessageA(target, 0x465, 6, 1234)));
  // A check now without the manual flag: no question box stands in the way of
  // the close requests. Its download clears the abort flag, so the closes wait
  // until the information file's download has ended (notice 40, 2).
  std::fprintf(out, "agentmsg31=%ld\n", long(SendMessageA(target, 0x465, 31, 1)));
  std::fflush(out);
  for (int i = 0; i < 300; i++) {
    bool ended = false;
    for (auto& n : g_notes) ended = ended || (n.first == 40 && n.second == 2);
    if (ended) break;
    Pump(100);
  }
  if (argc > 3) Pump(DWORD(std::atoi(argv[3])));

  PostMessageA(target, WM_CLOSE, 0, 0);
  Pump(1000);
  std::fprintf(out, "after_first_close=%d\n", IsWindow(target) ? 1 : 0);
  PostMessageA(target, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && IsWindow(target); i++) Pump(100);
  std::fprintf(out, "after_second_close=%d\n", IsWindow(target) ? 1 : 0);
  Pump(500);
  for (auto& n : g_notes) std::fprintf(out, "note=%u,%ld\n", unsigned(n.first), long(n.second));
  std::fclose(out);
  return 0;
}
