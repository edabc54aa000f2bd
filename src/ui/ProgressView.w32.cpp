// The progress display of the main window: the controls, their font and the
// two bars that extraction steps.
#include "ui/ProgressView.h"

#include <commctrl.h>

#include "ui/ZBoxCommon.h"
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

// Range 0..high, position and step of one bar.
void SetBar(HWND bar, int high, int position, int step) {
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, high & 0xFFFF));
  SendMessageA(bar, PBM_SETPOS, position, 0);
  SendMessageA(bar, PBM_SETSTEP, step, 0);
}

// A child control of the main window, without text.
HWND Control(const char* className, DWORD visible, int x, int y, int w, int h) {
  return CreateWindowExA(0, className, "", WS_CHILD | visible, x, y, w, h, g_main, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

}  // namespace

bool IsRightToLeftCharset(int charset) { return charset == 177 || charset == 178; }

HWND MainWindow() { return g_main; }

void CreateProgressControls(HWND wnd, bool rtl) {
  g_main = wnd;
  g_status = Control("Static", WS_VISIBLE, rtl ? 122 : 70, 20, 340, 18);
  g_progress = Control(PROGRESS_CLASSA, WS_VISIBLE, 70, 38, 392, 13);
  g_activity = Control(PROGRESS_CLASSA, 0, rtl ? 70 : 416, 20, 46, 13);
  g_statusFont.Reset(BoxFont(-11, DEFAULT_CHARSET, "Tahoma", 0));
  SendMessageA(g_status, WM_SETFONT, WPARAM(g_statusFont.get()), TRUE);
}

void ReleaseProgressControls() {
  // A control must not keep drawing with a deleted font.
  if (g_status && IsWindow(g_status)) SendMessageA(g_status, WM_SETFONT, 0, FALSE);
  g_statusFont.Reset();
}

void ShowProgress(int kind, int /*low*/, int high, int position, int step, const std::string&) {
  if (kind == 0) {
    SetBar(g_progress, high, position, step);
    SetBar(g_activity, 5, 0, 1);
  } else if (kind == 1) {
    // The bar repaints at once on every step: a run of steps is taken with
    // drawing off (the bar's own stepping, wrap included) and drawn once.
    // (Redraw back on shows a control, so only a shown one is switched.)
    const bool batch = step > 1 && g_progress && (GetWindowLongA(g_progress, GWL_STYLE) & WS_VISIBLE);
    if (batch) SendMessageA(g_progress, WM_SETREDRAW, FALSE, 0);
    for (int i = 1; i < step; i++) SendMessageA(g_progress, PBM_STEPIT, 0, 0);
    if (batch) {
      SendMessageA(g_progress, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(g_progress, nullptr, TRUE);  // the last step draws the whole bar
    }
    SendMessageA(g_progress, PBM_STEPIT, 0, 0);
    g_activityPos = (g_activityPos + (step > 1 ? step : 1)) % 6;
    SendMessageA(g_activity, PBM_SETPOS, g_activityPos, 0);
  }
}

void SetStatusText(const std::string& text, const std::string& faceName, int size, int charset) {
  if (!g_status) return;
  bool rtl = IsRightToLeftCharset(charset);
  SetWindowLongA(g_status, GWL_EXSTYLE, rtl ? 0x2000 : 0);
  SetWindowLongA(g_status, GWL_STYLE, rtl ? 0x50000002 : 0x50000000);
  // The control takes the new font before the old one is freed.
  GdiObject font(BoxFont(-PointsToPixels(size), charset, faceName.c_str(), 0));
  SendMessageA(g_status, WM_SETFONT, WPARAM(font.get()), TRUE);
  g_statusFont = static_cast<GdiObject&&>(font);
  SetWindowTextA(g_status, text.c_str());
}

void ShowActivityBar() {
  if (g_activity) ShowWindow(g_activity, SW_SHOW);
}
