// What the two boxes of this folder share (see ZBoxCommon.h).
#include "ui/ZBoxCommon.h"

#include <richedit.h>

#include "util/Handles.h"
#include "util/Win64.h"

namespace {

// The RichEdit library once it was found; kept until the process ends.
HMODULE RichEditLib = nullptr;

}  // namespace

HMODULE KeepRichEditLoaded() {
  // The library is loaded only while the pointer is null, so a failed load is retried on the next
  // call. A loaded library is never freed here.
  if (!RichEditLib) RichEditLib = LoadSystemLibrary("RICHED32.DLL");
  return RichEditLib;
}

BoxText CreateBoxText(HWND parent, bool richOk, DWORD style, DWORD exStyle, const RECT& at, HFONT font,
                      DWORD richEvents) {
  BoxText t;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  const DWORD fullStyle = WS_CHILD | WS_VISIBLE | style;
  const int w = at.right - at.left, h = at.bottom - at.top;
  // The RichEdit first (when allowed), the plain control when that fails.
  for (int plain = richOk ? 0 : 1; plain < 2 && !t.wnd; ++plain) {
    t.rich = !plain;
    t.wnd = CreateWindowExA(exStyle, plain ? "EDIT" : "RICHEDIT", "", fullStyle, at.left, at.top, w, h, parent,
                            nullptr, inst, nullptr);
  }
  if (!t.wnd) return t;  // rich is false: the plain control was tried last
  // The event mask and the background colour are RichEdit messages, so the plain EDIT skips them.
  if (t.rich) SendMessageA(t.wnd, EM_SETEVENTMASK, 0, richEvents);
  // WM_SETFONT does not give the font to the control. The caller must keep it alive while the
  // control shows and delete it afterwards.
  SendMessageA(t.wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (t.rich) SendMessageA(t.wnd, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
  return t;
}

bool BoxTextColor(HWND text, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Only the given text control is coloured. Any other static falls through to the default
  // handling.
  if (!text || reinterpret_cast<HWND>(lp) != text) return false;
  SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
  result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  return true;
}

HFONT BoxFont(int height, int charset, const char* faceName, DWORD family) {
  return CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, static_cast<DWORD>(charset), 0, 0, 0, family, faceName);
}

HWND CreateBoxButton(HWND parent, const char* caption, int x, int y, int w, int h, int id, HFONT font,
                     LONG_PTR code) {
  HWND b = CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (!b) return nullptr;
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowLongPtrA(b, GWLP_USERDATA, code);
  return b;
}

void RegisterBoxClass(const char* className, WNDPROC proc, HINSTANCE inst) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A system colour index plus one is the standard WNDCLASS way to name a system brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
}

void RunBoxLoop(HWND box, const bool& destroyed, bool (*filter)(const MSG&), BoxQuit& quit) {
  MSG msg;
  while (!destroyed) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // A return of 0 is WM_QUIT. It is recorded, and the loop goes on so that the box stays until
    // it is answered.
    if (got == 0) {
      quit.seen = true;
      quit.code = static_cast<int>(msg.wParam);
      continue;
    }
    // A failing GetMessageA would fail again at once. The box is destroyed and the loop left, so
    // the loop cannot spin.
    if (got < 0) {
      if (IsWindow(box)) DestroyWindow(box);
      break;
    }
    if (filter && filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void FillColor(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  // An empty or inverted rectangle returns before any brush is made.
  if (right <= left || bottom <= top) return;
  GdiObject brush(CreateSolidBrush(color));
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
}

void HorizontalLine(HDC dc, int y, int right, COLORREF color) {
  GdiObject pen(CreatePen(PS_SOLID, 1, color));
  HGDIOBJ old = SelectObject(dc, pen.get());
  MoveToEx(dc, 0, y, nullptr);
  LineTo(dc, right, y);
  // LineTo leaves out its end point, so the line covers x 0..right-1. The old pen is put back
  // before `pen` goes away, because a pen still selected into a DC must not be deleted.
  SelectObject(dc, old);
}
