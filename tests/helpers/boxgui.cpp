// Test program that shows one message box with arguments from its command line
// and writes what the box returned to a file.
//
// Usage: boxgui.exe RESULT KIND [key=value ...]
//   KIND: error | attention | yesno | okcancel | raw
//   owner=0|1|2|window  owner mode; "window" creates a visible top-level window
//                       first and passes its handle (default 1)
//   text=T  textfile=PATH (raw bytes, for non-ASCII texts)  caption=C
//   buttons=LIST  charset=N  flags=N (raw only; decimal or 0x hex)  timeout=MS
//   font=FACE,POINTS,CHARSET   passed to SetMsgBoxFont first
//   quitwait=MS  after the box, pump messages up to MS waiting for WM_QUIT
//   autoplay=1   switch the AutoPlay suppression on first
// RESULT receives "result=..." (the number for raw, true/false for yesno and
// okcancel, "done" otherwise), "close_greyed=1/0" (the Close item of the box's
// system menu while it showed, -1 unknown) and, for an owner window,
// "owner_enabled=1/0".
// Exit code: 0, or with quitwait the WM_QUIT code (99 when none arrived).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OwnerWindow.h"
#include "ui/ZMsgBox.h"
#include "util/Files.h"
#include "util/Win64.h"

namespace {

// State of the Close item of the box's system menu, read from a second thread
// of this process while the box shows (menus cannot be read from another
// process everywhere): -1 not seen, 0 enabled, 1 greyed.
volatile LONG CloseItemState = -1;

DWORD WINAPI WatchCloseItem(void*) {
  const DWORD pid = GetCurrentProcessId();
  for (int i = 0; i < 600; ++i, Sleep(50)) {
    HWND box = FindWindowA("ZMsgBox", nullptr);
    DWORD owner = 0;
    if (!box || !GetWindowThreadProcessId(box, &owner) || owner != pid || !IsWindowVisible(box)) continue;
    Sleep(100);  // the box greys the item right after it has been created
    const UINT st = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
    if (st != static_cast<UINT>(-1)) InterlockedExchange(&CloseItemState, (st & MF_GRAYED) ? 1 : 0);
    return 0;
  }
  return 0;
}

int WaitForQuit(DWORD ms) {
  const DWORD t0 = GetTickCount();
  MSG msg;
  while (GetTickCount() - t0 < ms) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const char* resultPath = argv[1];
  const std::string kind = argv[2];
  std::string owner = "1", text, caption, buttons, font;
  int charset = 0;
  uint32_t flags = 0, timeout = 0, quitWait = 0;
  for (int i = 3; i < argc; ++i) {
    const char* eq = strchr(argv[i], '=');
    if (!eq) continue;
    const std::string key(argv[i], eq - argv[i]);
    const char* v = eq + 1;
    if (key == "owner") owner = v;
    else if (key == "text") text = v;
    else if (key == "textfile") text = ReadFilePart(v, 0, 0);
    else if (key == "caption") caption = v;
    else if (key == "buttons") buttons = v;
    else if (key == "charset") charset = atoi(v);
    else if (key == "flags") flags = static_cast<uint32_t>(strtoul(v, nullptr, 0));
    else if (key == "timeout") timeout = static_cast<uint32_t>(strtoul(v, nullptr, 10));
    else if (key == "font") font = v;
    else if (key == "autoplay") SetAutoPlaySuppression(atoi(v) != 0);
    else if (key == "quitwait") quitWait = static_cast<uint32_t>(strtoul(v, nullptr, 10));
  }
  if (!font.empty()) {
    const size_t c1 = font.find(','), c2 = font.find(',', c1 == std::string::npos ? c1 : c1 + 1);
    const std::string face = font.substr(0, c1);
    const int points = c1 == std::string::npos ? 0 : atoi(font.c_str() + c1 + 1);
    const int fontCharset = c2 == std::string::npos ? 1 : atoi(font.c_str() + c2 + 1);
    SetMsgBoxFont(face, points, fontCharset);
  }
  HWND ownerWnd = nullptr;
  uintptr_t ownerArg = 1;
  if (owner == "window") {
    ownerWnd = MakeOwnerWindow("BoxGuiOwner");
    ownerArg = reinterpret_cast<uintptr_t>(ownerWnd);
  } else {
    ownerArg = strtoul(owner.c_str(), nullptr, 10);
  }

  HANDLE watcher = CreateThread(nullptr, 0, WatchCloseItem, nullptr, 0, nullptr);
  std::string result;
  if (kind == "error") {
    ErrorMsg(ownerArg, text, caption, buttons, charset);
    result = "done";
  } else if (kind == "attention") {
    AttentionMsg(ownerArg, text, caption, buttons, charset, timeout);
    result = "done";
  } else if (kind == "yesno") {
    result = AskYesNo(ownerArg, text, caption, buttons, charset, timeout) ? "true" : "false";
  } else if (kind == "okcancel") {
    result = AskOkCancel(ownerArg, text, caption, buttons, charset) ? "true" : "false";
  } else {
    result = std::to_string(ShowMsgBox(ownerArg, text, caption, buttons, charset, flags, timeout));
  }
  if (watcher) {
    WaitForSingleObject(watcher, 5000);
    CloseHandle(watcher);
  }
  std::string out = "result=" + result + "\n";
  out += "close_greyed=" + std::to_string(static_cast<long>(CloseItemState)) + "\n";
  if (ownerWnd) out += std::string("owner_enabled=") + (IsWindowEnabled(ownerWnd) ? "1" : "0") + "\n";
  int code = 0;
  if (quitWait) {
    code = WaitForQuit(quitWait);
    out += "quit=" + std::to_string(code) + "\n";
  }
  FILE* f = fopen(resultPath, "wb");
  if (f) {
    fputs(out.c_str(), f);
    fclose(f);
  }
  return code;
}
