// The hidden main window: its first timer tick starts the setup run (or every
// tick the agent's cycle); it shows extraction progress and answers the private
// messages through which other processes talk to a running agent.
#include <windows.h>
#include <commctrl.h>
#include "driver/StubWin.h"
#include "driver/Stub.h"
#include "driver/StubGlob.h"
#include "agent/StubAU.h"
#include "net/InetHTTP.h"
#include "payload/PackX.h"
#include "ui/ZMsgBox.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

// Setup-role routines of the launcher.
void SetupMain(HWND mainWnd);
std::string SetupTempFolder();

namespace {

// Window state, all owned by this file.
HWND g_main = nullptr;       // made by WinMain
HWND g_status = nullptr;     // status line
HWND g_progress = nullptr;   // progress bar, visible
HWND g_activity = nullptr;   // activity bar, hidden until shown
HFONT g_statusFont = nullptr;
int g_activityPos = 0;       // cycles 0..5
bool g_loopEnd = false;      // set by DestroyMainWindow

constexpr int kWidth = 492, kHeight = 110;
constexpr UINT_PTR kTimerId = 1;

bool RightToLeft(int charset) { return charset == 177 || charset == 178; }

int SetupCharset() { return OwnFileInfo ? OwnFileInfo->Charset() : 0; }

void CreateChildren(HWND wnd) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  bool rtl = RightToLeft(SetupCharset());
  g_status = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, rtl ? 122 : 70, 20, 340, 18, wnd, nullptr,
                             inst, nullptr);
  g_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 70, 38, 392, 13, wnd, nullptr, inst,
                               nullptr);
  g_activity = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, rtl ? 70 : 416, 20, 46, 13, wnd, nullptr, inst,
                               nullptr);
  SetTimer(wnd, kTimerId, 1000, nullptr);
  g_statusFont = CreateFontA(-11, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  SendMessageA(g_status, WM_SETFONT, WPARAM(g_statusFont), TRUE);
}

void Paint(HWND wnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  RECT rc;
  GetClientRect(wnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MainIcon");
  if (icon) DrawIcon(dc, 18, 20, icon);
  EndPaint(wnd, &ps);
}

LRESULT CALLBACK MainWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  bool useDefault = true;
  switch (msg) {
    case WM_CREATE:
      CreateChildren(wnd);
      break;
    case WM_PAINT:
      Paint(wnd);
      break;
    case WM_TIMER:
      if (ThisIs_AutoUpdateProg)
        AutoUpdateTick(wnd);
      else
        SetupMain(wnd);
      break;
    case WM_CLOSE:
      useDefault = CloseMainWindow();
      break;
    case WM_DESTROY:
      DbgWriteLn("- wm_Destroy -");
      DestroyMainWindow();
      break;
    case WM_QUIT:
      DbgWriteLn("- wm_Quit -");
      DestroyMainWindow();
      break;
    case wm_ShutDown:
      AgentShutDownMsg(int32_t(wp));
      break;
    case wm_LocalMsg:
      AgentLocalMsg(wnd, HWND(wp), UINT(lp));
      break;
    case wm_AgentMsg:
      result = HandleAgentMsg(int32_t(wp), int32_t(lp));
      useDefault = false;
      break;
  }
  UINT autoPlay = AutoPlayCancelMessage();
  if (autoPlay != 0 && msg == autoPlay) return 1;
  return useDefault ? DefWindowProcA(wnd, msg, wp, lp) : result;
}

}  // namespace

HWND MainWindow() { return g_main; }

void stub::WinMain() {
  int64_t sleepTicks = SwitchInt("/SleepX=", -1);
  if (sleepTicks >= 0) AutoUpdateTimerCount = int32_t(-sleepTicks);

  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);

  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, "MainIcon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = StubClassName.c_str();
  RegisterClassA(&wc);

  std::string title = OwnFileInfo ? OwnFileInfo->LangString("s0", "Zendra Installation Suite")
                                  : std::string("Zendra Installation Suite");
  POINT at = CenterInWorkArea(kWidth, kHeight);
  g_loopEnd = false;
  g_main = CreateWindowExA(0, StubClassName.c_str(), title.c_str(), WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                           at.x, at.y, kWidth, kHeight, nullptr, nullptr, inst, nullptr);
  if (OwnFileInfo) SetMsgBoxFont(OwnFileInfo->FontName(), OwnFileInfo->FontSize(), OwnFileInfo->Charset());

  if (g_main) {
    ShowWindow(g_main, SW_HIDE);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      if (g_loopEnd) break;
    }
  }
  KillTimer(g_main, kTimerId);
  TransferAbort = true;
  ReleaseWinINet();
  NotifyListener(43, 0);
  if (g_statusFont) DeleteObject(g_statusFont);
  g_statusFont = nullptr;
}

bool CloseMainWindow() {
  WriteRunLog(".. CloseMainWindow() - Start");
  bool wasAborting = TransferAbort;
  if (!wasAborting) TransferAbort = true;
  WriteRunLog(".. CloseMainWindow() - End");
  return wasAborting;
}

void DestroyMainWindow() {
  WriteRunLog(".. DestroyMainWindow() - Start");
  TransferAbort = true;
  DeleteTree(SetupTempFolder(), true, nullptr);
  PostQuitMessage(0);
  g_loopEnd = true;
  WriteRunLog(".. DestroyMainWindow() - End");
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
  bool rtl = RightToLeft(charset);
  SetWindowLongA(g_status, GWL_EXSTYLE, rtl ? 0x2000 : 0);
  SetWindowLongA(g_status, GWL_STYLE, rtl ? 0x50000002 : 0x50000000);
  HFONT font = CreateFontA(-PointsToPixels(size), 0, 0, 0, 0, 0, 0, 0, DWORD(charset), 0, 0, 0, 0, faceName.c_str());
  SendMessageA(g_status, WM_SETFONT, WPARAM(font), TRUE);
  if (g_statusFont) DeleteObject(g_statusFont);
  g_statusFont = font;
  SetWindowTextA(g_status, text.c_str());
}

void ShowActivityBar() {
  if (g_activity) ShowWindow(g_activity, SW_SHOW);
}
