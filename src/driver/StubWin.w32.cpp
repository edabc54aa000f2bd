// The hidden main window: its first timer tick starts the setup run (or every
// tick the agent's cycle); it holds the progress display and routes the private
// messages through which other processes talk to a running agent.
#include <windows.h>
#include <commctrl.h>

#include "driver/StubWin.h"
#include "driver/StubGlob.h"
#include "agent/StubAU.h"
#include "launcher/StubSetup.h"
#include "launcher/StubUtil.h"
#include "net/InetHTTP.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "ui/ProgressView.h"
#include "ui/ZMsgBox.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

// Window state, all owned by this file.
bool g_loopEnd = false;      // set by DestroyMainWindow

constexpr int kWidth = 492, kHeight = 110;
constexpr UINT_PTR kTimerId = 1;

int SetupCharset() { return OwnFileInfo ? OwnFileInfo->Charset() : 0; }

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
      CreateProgressControls(wnd, IsRightToLeftCharset(SetupCharset()));
      // The setup starts on the first tick. An unattended setup does not wait a
      // second for it, nor the 10 to 16 ms a timer takes at its shortest: its
      // tick is posted, to arrive once the message loop runs.
      if (!ThisIs_AutoUpdateProg && OwnFileInfo && OwnFileInfo->NoPauses())
        PostMessageA(wnd, WM_TIMER, kTimerId, 0);
      else
        SetTimer(wnd, kTimerId, 1000, nullptr);
      break;
    case WM_PAINT:
      Paint(wnd);
      break;
    case WM_TIMER:
      if (ThisIs_AutoUpdateProg)
        AutoUpdateTick(wnd);
      else
        ProcessExitCode = SetupMain(wnd);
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
      HandleAgentMsg(30, int32_t(wp));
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

void stub::WinMain() {
  ApplySleepSwitch();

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
  HWND wnd = CreateWindowExA(0, StubClassName.c_str(), title.c_str(), WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                             at.x, at.y, kWidth, kHeight, nullptr, nullptr, inst, nullptr);
  if (OwnFileInfo) SetMsgBoxFont(OwnFileInfo->FontName(), OwnFileInfo->FontSize(), OwnFileInfo->Charset());

  // The downloads' process-wide progress bar drives this window's display.
  SetDownloadProgressObserver(ShowProgress);
  if (wnd) {
    ShowWindow(wnd, SW_HIDE);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      if (g_loopEnd) break;
    }
  }
  KillTimer(wnd, kTimerId);
  TransferAbort = true;
  ReleaseWinINet();
  NotifyListener(43, 0);
  ReleaseProgressControls();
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
