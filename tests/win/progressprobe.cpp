// Test program: runs the stub's main window in-process and drives its progress
// display and status line from a timer, then reports what the controls hold.
// Usage: progressprobe OUTFILE [quit]
// quit: the loop ends on a quit message (as after a setup run) with the window
// still alive; the status line's font must then still be a live object.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <string>
#include "driver/StubGlob.h"
#include "payload/OwnPayload.h"
#include "ui/ProgressView.h"
#include "driver/StubWin.h"

static FILE* g_out = nullptr;
static bool g_quit = false;

static HWND Child(int index) {
  HWND c = GetWindow(MainWindow(), GW_CHILD);
  for (int i = 0; c && i < index; i++) c = GetWindow(c, GW_HWNDNEXT);
  return c;
}

static void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND progress = Child(1), activity = Child(2), status = Child(0);
  ShowProgress(0, 0, 70000, 0, 1, "");
  PBRANGE r = {};
  SendMessageA(progress, PBM_GETRANGE, FALSE, LPARAM(&r));
  std::fprintf(g_out, "range=%d,%d\n", r.iLow, r.iHigh);
  ShowProgress(0, 0, 10, 0, 1, "");
  for (int i = 1; i <= 7; i++) {
    ShowProgress(1, 0, 0, 0, 0, "");
    std::fprintf(g_out, "step%d=%d,%d\n", i, int(SendMessageA(progress, PBM_GETPOS, 0, 0)),
                 int(SendMessageA(activity, PBM_GETPOS, 0, 0)));
  }
  ShowProgress(2, 0, 0, 0, 0, "");  // other kinds change nothing
  std::fprintf(g_out, "after_kind2=%d\n", int(SendMessageA(activity, PBM_GETPOS, 0, 0)));
  SetStatusText("Hebrew", "Tahoma", 8, 177);
  std::fprintf(g_out, "rtl_style=%08lx,%08lx\n", GetWindowLongA(status, GWL_STYLE), GetWindowLongA(status, GWL_EXSTYLE));
  SetStatusText("Plain", "Tahoma", 8, 0);
  char text[64] = {};
  GetWindowTextA(status, text, sizeof text);
  std::fprintf(g_out, "ltr_style=%08lx,%08lx\ntext=%s\n", GetWindowLongA(status, GWL_STYLE),
               GetWindowLongA(status, GWL_EXSTYLE), text);
  std::fprintf(g_out, "activity_visible=%d\n", (GetWindowLongA(activity, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
  ShowActivityBar();
  std::fprintf(g_out, "activity_shown=%d\n", (GetWindowLongA(activity, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
  std::fflush(g_out);
  if (g_quit)
    PostQuitMessage(0);
  else
    DestroyWindow(MainWindow());
}

int main(int argc, char** argv) {
  if (argc < 2 || !(g_out = std::fopen(argv[1], "w"))) return 2;
  g_quit = argc > 2 && std::string(argv[2]) == "quit";
  // The agent role keeps the window's own timer from starting a setup run.
  ThisIs_AutoUpdateProg = true;
  StubClassName = ".ProgressProbe.";
  SetTimer(nullptr, 0, 300, Drive);
  stub::WinMain();
  if (g_quit && IsWindow(MainWindow())) {
    HWND status = GetWindow(MainWindow(), GW_CHILD);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(status, WM_GETFONT, 0, 0));
    std::fprintf(g_out, "status_font_live=%d\n", font == nullptr || GetObjectType(font) != 0 ? 1 : 0);
    DestroyWindow(MainWindow());
  }
  std::fprintf(g_out, "ended=1\n");
  std::fclose(g_out);
  return 0;
}
