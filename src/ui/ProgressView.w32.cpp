// The progress display of the main window: the controls, their font and the
// two bars that extraction steps.
#include "ui/ProgressView.h"

#include <commctrl.h>

#include "util/Handles.h"
#include "util/Win64.h"

namespace {

// Display state, all owned by this file.
HWND g_main = nullptr;      // the window the controls live in
HWND g_status = nullptr;    // status line
HWND g_progress = nullptr;  // progress bar, visible
HWND g_activity = nullptr;  // activity bar, hidden until shown
GdiObject g_statusFont;     // the status line's font
int g_activityPos = 0;      // cycles 0..5

}  // namespace

bool IsRightToLeftCharset(int charset) { return charset == 177 || charset == 178; }

HWND MainWindow() { return g_main; }

void CreateProgressControls(HWND wnd, bool rtl) {
  g_main = wnd;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  g_status = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, rtl ? 122 : 70, 20, 340, 18, wnd, nullptr,
                             inst, nullptr);
  g_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 70, 38, 392, 13, wnd, nullptr, inst,
                               nullptr);
  g_activity = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, rtl ? 70 : 416, 20, 46, 13, wnd, nullptr, inst,
                               nullptr);
  g_statusFont.Reset(CreateFontA(-11, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
  SendMessageA(g_status, WM_SETFONT, WPARAM(g_statusFont.get()), TRUE);
}

void ReleaseProgressControls() {
  // A control must not keep drawing with a deleted font.
  if (g_status && IsWindow(g_status)) SendMessageA(g_status, WM_SETFONT, 0, FALSE);
  g_statusFont.Reset();
}

void ShowProgress(int kind, int /*low*/, int high, int position, int step, const std::string&) {
  if (kind == 0) {
    SendMessageA(g_progress, PBM_SETRANGE, 0, MAKELPARAM(0, high & 0xFFFF));
    SendMessageA(g_progress, PBM_SETPOS, position, 0);
    SendMessageA(g_progress, PBM_SETSTEP, step, 0);
    SendMessageA(g_activity, PBM_SETRANGE, 0, MAKELPARAM(0, 5));
    SendMessageA(g_activity, PBM_SETPOS, 0, 0);
    SendMessageA(g_activity, PBM_SETSTEP, 1, 0);
  } else if (kind == 1) {
    SendMessageA(g_progress, PBM_STEPIT, 0, 0);
    if (++g_activityPos > 5) g_activityPos = 0;
    SendMessageA(g_activity, PBM_SETPOS, g_activityPos, 0);
  }
}

void SetStatusText(const std::string& text, const std::string& faceName, int size, int charset) {
  if (!g_status) return;
  bool rtl = IsRightToLeftCharset(charset);
  SetWindowLongA(g_status, GWL_EXSTYLE, rtl ? 0x2000 : 0);
  SetWindowLongA(g_status, GWL_STYLE, rtl ? 0x50000002 : 0x50000000);
  // The control takes the new font before the old one is freed.
  GdiObject font(CreateFontA(-PointsToPixels(size), 0, 0, 0, 0, 0, 0, 0, DWORD(charset), 0, 0, 0, 0, faceName.c_str()));
  SendMessageA(g_status, WM_SETFONT, WPARAM(font.get()), TRUE);
  g_statusFont = static_cast<GdiObject&&>(font);
  SetWindowTextA(g_status, text.c_str());
}

void ShowActivityBar() {
  if (g_activity) ShowWindow(g_activity, SW_SHOW);
}
