// The rich-edit notice box window: plain text in a read-only RichEdit, an
// optional button strip, its own modal loop (rules in StubInformLayout).
#include "ui/StubInformDlg.h"

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "ui/StubInformLayout.h"
#include "ui/ZBoxCommon.h"
#include "util/Utils.h"
#include "util/Win64.h"

namespace {

// State of the one open box; written while it opens and by its window procedure.
struct InformBoxState {
  bool open = false;         // a box is showing: a nested call is refused
  std::string link;          // opened by the button; empty = no button
  HWND box = nullptr;
  HWND text = nullptr;       // RichEdit, or the plain EDIT fallback
  HWND button = nullptr;
  HFONT buttonFont = nullptr;
  HFONT textFont = nullptr;
  bool destroyed = false;    // ends the modal loop
  BoxQuit quit;              // a WM_QUIT that arrived during the loop: posted again afterwards
};
InformBoxState Inform;

const char* const InformClassName = "ZRichEditBox";
constexpr int ButtonId = 1;

void PlaceParts(HWND wnd) {
  RECT rc;
  GetClientRect(wnd, &rc);
  const InformLayout l = InformBoxLayout(rc.right, rc.bottom, Inform.button != nullptr);
  if (Inform.text) SetWindowPos(Inform.text, nullptr, l.text.x, l.text.y, l.text.w, l.text.h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Inform.button)
    SetWindowPos(Inform.button, nullptr, l.button.x, l.button.y, l.button.w, l.button.h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintBox(HWND wnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  RECT rc;
  GetClientRect(wnd, &rc);
  FillColor(dc, 0, 0, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW));
  if (Inform.button) {
    const InformLayout l = InformBoxLayout(rc.right, rc.bottom, true);
    HorizontalLine(dc, l.separatorY, rc.right, GetSysColor(COLOR_3DDKSHADOW));
    FillColor(dc, 0, l.stripTop, rc.right, rc.bottom, GetSysColor(COLOR_BTNFACE));
  }
  EndPaint(wnd, &ps);
}

LRESULT CALLBACK InformProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      PlaceParts(wnd);
      return 0;
    case WM_PAINT:
      PaintBox(wnd);
      return 0;
    case WM_COMMAND:
      if (Inform.button && reinterpret_cast<HWND>(lp) == Inform.button && HIWORD(wp) == BN_CLICKED) {
        // Only a web link ever gets a button.
        ShellOpen(Inform.link, "", SW_SHOW);
        PostMessageA(wnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      LRESULT brush = 0;
      if (BoxTextColor(Inform.text, wp, lp, brush)) return brush;
      break;
    }
    case WM_DESTROY:
      Inform.destroyed = true;
      return 1;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

// Feeds the text to the RichEdit as plain text: WM_SETTEXT would read a text
// that starts with "{\rtf" as rich text, and this text comes from a download.
struct TextFeed {
  const std::string* text;
  size_t done;
};

DWORD CALLBACK FeedText(DWORD_PTR cookie, LPBYTE buf, LONG want, LONG* got) {
  TextFeed* feed = reinterpret_cast<TextFeed*>(cookie);
  const size_t left = feed->text->size() - feed->done;
  const size_t n = left < static_cast<size_t>(want) ? left : static_cast<size_t>(want);
  memcpy(buf, feed->text->data() + feed->done, n);
  feed->done += n;
  *got = static_cast<LONG>(n);
  return 0;
}

void SetPlainText(const BoxText& t, const std::string& text) {
  if (!t.rich) {
    SendMessageA(t.wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return;
  }
  TextFeed feed = {&text, 0};
  EDITSTREAM es = {};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&feed);
  es.pfnCallback = FeedText;
  SendMessageA(t.wnd, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&es));
}

void CreateParts(const std::string& text, const std::string& buttonCaption, bool rightToLeft) {
  HMODULE lib = KeepRichEditLoaded();
  RECT rc;
  GetClientRect(Inform.box, &rc);
  const DWORD style = WS_VSCROLL | ES_READONLY | ES_MULTILINE | (rightToLeft ? ES_RIGHT : 0);
  const BoxText t = CreateBoxText(Inform.box, lib != nullptr, style, rightToLeft ? WS_EX_RTLREADING : 0, rc,
                                  Inform.textFont, ENM_REQUESTRESIZE);
  Inform.text = t.wnd;
  if (t.wnd) SetPlainText(t, text);
  if (!Inform.link.empty()) {
    Inform.button = CreateBoxButton(Inform.box, buttonCaption.c_str(), 0, 0, InformButtonWidth, InformButtonHeight,
                                    ButtonId, Inform.buttonFont, 1);
    if (Inform.button) {
      SetFocus(Inform.button);
      SendMessageA(Inform.button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
  PlaceParts(Inform.box);
}

void RunBox(HWND owner, const std::string& title, const std::string& buttonCaption, const std::string& text,
            int width, int height, bool rightToLeft, const std::string& faceName, int pointSize, int charset) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  Inform.buttonFont = BoxFont(-PointsToPixels(pointSize), charset, faceName.c_str());
  Inform.textFont = BoxFont(InformTextCellHeight, charset, InformTextFace(faceName).c_str());
  RegisterBoxClass(InformClassName, InformProc, inst);
  Inform.destroyed = false;
  Inform.box = CreateWindowExA(WS_EX_DLGMODALFRAME, InformClassName, title.c_str(), WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                               (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                               width, height, owner, nullptr, inst, nullptr);
  if (Inform.box) {
    CreateParts(text, buttonCaption, rightToLeft);
    RunBoxLoop(Inform.box, Inform.destroyed, nullptr, Inform.quit);
  }
  UnregisterClassA(InformClassName, inst);
  if (Inform.buttonFont) DeleteObject(Inform.buttonFont);
  if (Inform.textFont) DeleteObject(Inform.textFont);
  Inform.buttonFont = Inform.textFont = nullptr;
  Inform.box = Inform.text = Inform.button = nullptr;
}

}  // namespace

bool ShowRichEditBox(uintptr_t owner, const std::string& title, const std::string& buttonCaption,
                     const std::string& text, const std::string& link, int width, int height, bool rightToLeft,
                     const std::string& faceName, int pointSize, int charset, std::string* linkRefused) {
  const InformPlan plan = PlanInform(text, link);
  if (linkRefused) *linkRefused = plan.linkRefused;
  if (plan.action == InformAction::Nothing) return false;
  if (plan.action == InformAction::OpenLink) {
    ShellOpen(Trim(link), "", SW_SHOW);
    return true;
  }
  // The box keeps its state process-wide; a second one while it shows would
  // take over that state and leave the first one's loop running forever.
  if (Inform.open) return false;
  Inform.open = true;
  Inform.quit = BoxQuit();
  Inform.link = plan.button ? Trim(link) : std::string();
  RunBox(reinterpret_cast<HWND>(owner), title, buttonCaption, text, width, height, rightToLeft, faceName, pointSize,
         charset);
  Inform.open = false;
  Inform.link.clear();
  if (Inform.quit.seen) PostQuitMessage(Inform.quit.code);
  return true;
}
