// What the two boxes of this folder share: the RichEdit library, the read-only
// text control with its plain fallback, the modal loop and painting helpers;
// the progress display takes its fonts from here too.
#pragma once
#include <windows.h>

#include "util/Handles.h"

// "RICHED32.DLL", loaded by the first call that finds it and kept for the life
// of the process; nullptr when it cannot be loaded (the next call tries again).
HMODULE KeepRichEditLoaded();

// A read-only multi-line text control: the RichEdit 1.0 "RICHEDIT" when
// `richOk`, else (or when its class is missing) a plain "EDIT", so that the
// text still shows. `style` is added to WS_CHILD | WS_VISIBLE; the RichEdit
// gets `richEvents` as its event mask and the window colour as background.
// wnd is nullptr when neither could be created.
struct BoxText {
  HWND wnd = nullptr;
  bool rich = false;
};
BoxText CreateBoxText(HWND parent, bool richOk, DWORD style, DWORD exStyle, const RECT& at, HFONT font,
                      DWORD richEvents);
// For the parent's WM_CTLCOLORSTATIC: the plain fallback is read-only and would
// take the dialog colour; true (with the brush in `result`) when `lp` is `text`.
bool BoxTextColor(HWND text, WPARAM wp, LPARAM lp, LRESULT& result);

// The font of the boxes (swiss family) and of the progress display (any
// family): cell height in pixels (negative: character height), charset and
// face; all other attributes the defaults.
HFONT BoxFont(int height, int charset, const char* faceName, DWORD family = FF_SWISS);

// A push button of a box with the box font; `code` is kept as its user data.
// nullptr when it could not be created.
HWND CreateBoxButton(HWND parent, const char* caption, int x, int y, int w, int h, int id, HFONT font,
                     LONG_PTR code);

// Registers the window class of a box (arrow cursor, dialog-face background,
// redrawn on resize, double clicks); the box unregisters it when it closes.
void RegisterBoxClass(const char* className, WNDPROC proc, HINSTANCE inst);

// A WM_QUIT that arrived while a box was open: the box stays until answered
// and the caller posts the request again afterwards.
struct BoxQuit {
  bool seen = false;
  int code = 0;
};
// Gets and dispatches the thread's messages until `destroyed` is set; `filter`
// (may be null) sees each message first and returns true when it took it.
void RunBoxLoop(HWND box, const bool& destroyed, bool (*filter)(const MSG&), BoxQuit& quit);

// Fills left..right-1 x top..bottom-1; nothing for an empty rectangle.
void FillColor(HDC dc, int left, int top, int right, int bottom, COLORREF color);
// A one-pixel line across x 0..right-1 at y.
void HorizontalLine(HDC dc, int y, int right, COLORREF color);
