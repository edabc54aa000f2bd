// The mark-up message box window: RichEdit text, painted icon and button strips,
// its own modal loop with keyboard filter and timeout (rules in ZMsgBoxLayout).
#include "ui/ZMsgBox.h"

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "ui/ZBoxCommon.h"
#include "ui/ZMsgBoxLayout.h"
#include "util/Handles.h"
#include "util/ZSUB.h"
#include "util/Utils.h"
#include "util/Win64.h"

namespace {

// Font of every later box; written by SetMsgBoxFont, read when a box opens.
std::string BoxFaceName = "Tahoma";
int BoxPointSize = 8;
int BoxCharset = 1;  // DEFAULT_CHARSET

// State of the one open box; written while it opens and by its window procedure.
struct BoxState {
  bool open = false;          // a box is showing: a nested call is refused
  HWND box = nullptr;
  HWND text = nullptr;        // RichEdit, or the plain EDIT fallback
  bool richText = false;      // the text control is a RichEdit
  HWND buttons[3] = {};
  int buttonCount = 0;
  std::vector<std::string> captions;  // of the created buttons, for the accelerators
  uint32_t flags = 0;
  uint32_t timeoutMs = 0;
  int result = 0;
  bool decided = false;       // a button, key or the timer has chosen the result
  HWND prevActive = nullptr;  // disabled while the box shows, given back the focus
  GdiObject font;             // of the text and buttons while the box shows
  bool destroyed = false;     // ends the modal loop
  int iconId = 0;             // system icon, 0 = the program's "MainIcon"
  int askedW = 0, askedH = 0; // last size the RichEdit asked for (EN_REQUESTRESIZE)
  BoxQuit quit;               // a WM_QUIT that arrived during the loop: posted again afterwards
};
BoxState Box;

const char* const BoxClassName = "ZMsgBox";
const char* const DevQuestion = "Do you want to store the new Entry in";
constexpr UINT_PTR TimeoutTimerId = 1;

void PaintBox(HWND wnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  RECT rc;
  GetClientRect(wnd, &rc);
  const int b = rc.bottom, r = rc.right;
  FillColor(dc, 0, 0, r, b, GetSysColor(COLOR_WINDOW));
  HorizontalLine(dc, b - 37, r, GetSysColor(COLOR_3DDKSHADOW));
  HorizontalLine(dc, b - 36, r, RGB(255, 255, 255));
  FillColor(dc, 0, b - 35, r, b, GetSysColor(COLOR_BTNFACE));
  FillColor(dc, 0, 0, MsgIconStripWidth, b - 37, RGB(0, 78, 152));
  HICON icon = Box.iconId ? LoadIconA(nullptr, MAKEINTRESOURCEA(Box.iconId))
                          : LoadIconA(GetModuleHandleA(nullptr), "MainIcon");
  if (icon) DrawIcon(dc, 11, 20, icon);
  EndPaint(wnd, &ps);
}

int ButtonCode(int index) {
  if (index < 0 || index >= Box.buttonCount) return 0;
  return static_cast<int>(GetWindowLongPtrA(Box.buttons[index], GWLP_USERDATA));
}

// The first choice counts: a timer tick or a second key that arrives before
// the posted WM_CLOSE is handled must not change the result.
void Decide(int code) {
  if (Box.decided) return;
  Box.decided = true;
  Box.result = code;
  PostMessageA(Box.box, WM_CLOSE, 0, 0);
}

int FocusedButton() {
  HWND f = GetFocus();
  for (int i = 0; i < Box.buttonCount; ++i)
    if (Box.buttons[i] == f) return i;
  return -1;
}

void FocusButton(int index) {
  const int target = MsgFocusTarget(index, Box.buttonCount);
  if (target < 0) return;
  SetFocus(Box.buttons[target]);
  for (int i = 0; i < Box.buttonCount; ++i)
    SendMessageA(Box.buttons[i], BM_SETSTYLE, i == target ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Sees every message of the thread before it is dispatched; true when the
// message was taken.
bool KeyboardFilter(const MSG& msg) {
  if (Box.buttonCount == 0) return false;
  int hit = -1;
  if (msg.message == WM_KEYDOWN) {
    switch (msg.wParam) {
      case VK_LEFT:
      case VK_UP:
        FocusButton(FocusedButton() - 1);
        return true;
      case VK_TAB:
      case VK_RIGHT:
      case VK_DOWN:
        FocusButton(FocusedButton() + 1);
        return true;
      case VK_RETURN:
        hit = FocusedButton();
        break;
      default:
        hit = MsgAccelButton(static_cast<int>(msg.wParam), Box.captions);
    }
  } else if (msg.message == WM_CHAR) {
    hit = MsgCharButton(static_cast<char>(msg.wParam), Box.captions);
  }
  if (hit < 0) return false;
  Decide(ButtonCode(hit));
  return true;
}

LRESULT CALLBACK BoxProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  const UINT autoPlay = AutoPlayCancelMessage();
  if (autoPlay != 0 && msg == autoPlay) return 1;
  switch (msg) {
    case WM_CREATE:
      if (Box.timeoutMs > 0) SetTimer(wnd, TimeoutTimerId, Box.timeoutMs, nullptr);
      return 0;
    case WM_PAINT:
      PaintBox(wnd);
      return 0;
    case WM_COMMAND:
      for (int i = 0; i < Box.buttonCount; ++i)
        if (reinterpret_cast<HWND>(lp) == Box.buttons[i] && HIWORD(wp) == BN_CLICKED) {
          Decide(ButtonCode(i));
          return 0;
        }
      break;
    case WM_TIMER:
      if (wp == TimeoutTimerId) {
        KillTimer(wnd, TimeoutTimerId);
        Decide(ButtonCode(0));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr && hdr->code == EN_REQUESTRESIZE) {
        const REQRESIZE* rr = reinterpret_cast<const REQRESIZE*>(lp);
        Box.askedW = rr->rc.right - rr->rc.left;
        Box.askedH = rr->rc.bottom - rr->rc.top;
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      LRESULT brush = 0;
      if (BoxTextColor(Box.text, wp, lp, brush)) return brush;
      break;
    }
    case WM_SYSCOMMAND:
      // Greying the menu item alone does not stop Alt+F4 everywhere.
      if ((wp & 0xFFF0) == SC_CLOSE && (Box.flags & MsgBoxCloseDisabled)) return 0;
      break;
    case WM_CLOSE:
      Box.decided = true;
      if (Box.prevActive) {
        EnableWindow(Box.prevActive, TRUE);
        SetActiveWindow(Box.prevActive);
        SetFocus(Box.prevActive);
      }
      KillTimer(wnd, TimeoutTimerId);
      break;
    case WM_DESTROY:
      Box.destroyed = true;
      return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

// Sets the control's size, keeping its position.
void SizeControl(HWND wnd, int w, int h) {
  SetWindowPos(wnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

MsgSize MeasureInControl(const std::string& text) {
  HDC dc = GetDC(Box.text);
  HGDIOBJ old = SelectObject(dc, Box.font.get());
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  const int lineHeight = MsgLineHeight(tm.tmHeight, tm.tmExternalLeading, BoxFaceName);
  const MsgSize size = MsgMeasureText(text, lineHeight, [dc](const std::string& line) {
    SIZE s = {0, 0};
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &s);
    return static_cast<int>(s.cx);
  });
  SelectObject(dc, old);
  ReleaseDC(Box.text, dc);
  return size;
}

void FillTextControl(const std::string& shown) {
  const MsgMarkup m = ParseMsgMarkup(shown);
  SendMessageA(Box.text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m.text.c_str()));
  if (Box.richText) {
    for (const MsgBoldRun& run : m.runs) {
      CHARRANGE cr = {run.start, run.end};
      SendMessageA(Box.text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
      CHARFORMATA cf = {};
      cf.cbSize = sizeof(cf);
      cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
      cf.dwEffects = CFE_BOLD;
      SendMessageA(Box.text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    }
    CHARRANGE home = {0, 0};
    SendMessageA(Box.text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&home));
  }
  const MsgSize s = MeasureInControl(m.text);
  int width = s.w + 10;
  SizeControl(Box.text, width, s.h);
  if (!Box.richText) return;
  if (!m.runs.empty())
    width = MsgBoldWidthSearch(s.w, s.h, [&s](int w) {
      SizeControl(Box.text, w, s.h);
      SendMessageA(Box.text, EM_REQUESTRESIZE, 0, 0);
      return MsgSize{Box.askedW, Box.askedH};
    });
  // The measurement counts a long line as width / 600 + 1 lines, but word wrap
  // needs more for a long paragraph; grow the control so that no line is cut off.
  Box.askedH = 0;
  SendMessageA(Box.text, EM_REQUESTRESIZE, 0, 0);
  if (Box.askedH > s.h) SizeControl(Box.text, width, Box.askedH);
}

// The RichEdit when its library and class are there, else a plain read-only
// EDIT so that the text and the buttons still show (without bold).
void CreateTextControl(HMODULE boxLib) {
  const DWORD exStyle = (Box.flags & MsgBoxRtlReading) ? WS_EX_RTLREADING : 0;
  const DWORD right = (Box.flags & MsgBoxRight) ? ES_RIGHT : 0;
  const RECT at = {86, 30, 86 + 100, 30 + 13};
  const BoxText t = CreateBoxText(Box.box, boxLib != nullptr, ES_WANTRETURN | ES_READONLY | ES_MULTILINE | right,
                                  exStyle, at, static_cast<HFONT>(Box.font.get()), ENM_REQUESTRESIZE);
  Box.text = t.wnd;
  Box.richText = t.rich;
}

void CreateButtons(const std::string& buttonList) {
  RECT rc;
  GetClientRect(Box.box, &rc);
  const std::vector<MsgButtonDef> defs = MsgButtonSet(Box.flags);
  Box.buttonCount = 0;
  Box.captions.clear();
  const int n = static_cast<int>(defs.size());
  for (int i = 0; i < n && i < 3; ++i) {
    const std::string caption = SUB::Item(buttonList, defs[i].item, "");
    const MsgRect r = MsgButtonRect(rc.right, rc.bottom, i, n);
    HWND b = CreateBoxButton(Box.box, caption.c_str(), r.x, r.y, r.w, r.h, 100 + i, static_cast<HFONT>(Box.font.get()),
                             defs[i].code);
    if (!b) continue;
    Box.buttons[Box.buttonCount++] = b;
    Box.captions.push_back(caption);
  }
}

void PlaceBox(const std::string& shown) {
  RECT tr = {0, 0, 0, 0};
  if (Box.text) GetWindowRect(Box.text, &tr);
  const MsgFrameMetrics fm{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME),
                           GetSystemMetrics(SM_CYCAPTION)};
  const MsgSize size = MsgBoxOuterSize(tr.right - tr.left, tr.bottom - tr.top, fm);
  POINT at = CenterInWorkArea(size.w, size.h);
  if (shown.find(DevQuestion) != std::string::npos && DevSwitchOn()) {
    at.x += 150;
    at.y += 150;
  }
  SetWindowPos(Box.box, nullptr, at.x, at.y, size.w, size.h, SWP_NOZORDER | SWP_SHOWWINDOW);
  RECT rc;
  GetClientRect(Box.box, &rc);
  const MsgRect t = MsgTextRect(rc.right, rc.bottom, tr.right - tr.left, tr.bottom - tr.top);
  SetWindowPos(Box.text, nullptr, t.x, t.y, t.w, t.h, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Box.text, SW_SHOW);
}

int OpenBox(HWND owner, const std::string& shown, const std::string& caption, const std::string& buttonList,
            uint32_t flags, uint32_t timeoutMs) {
  Box.prevActive = GetActiveWindow();
  if (Box.prevActive) EnableWindow(Box.prevActive, FALSE);
  Box.result = 0;
  Box.decided = false;
  Box.destroyed = false;
  Box.timeoutMs = timeoutMs;
  Box.flags = flags;
  Box.buttonCount = 0;
  Box.captions.clear();
  Box.askedW = Box.askedH = 0;
  Box.iconId = MsgIconId(flags);
  Box.font.Reset(BoxFont(-PointsToPixels(BoxPointSize), BoxCharset, BoxFaceName.c_str()));
  HMODULE boxLib = KeepRichEditLoaded();
  HINSTANCE inst = GetModuleHandleA(nullptr);
  RegisterBoxClass(BoxClassName, BoxProc, inst);
  Box.box = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, BoxClassName, caption.c_str(),
                            WS_VISIBLE | WS_CAPTION | WS_SYSMENU, -100, -100, 10, 10, owner, nullptr, inst, nullptr);
  if (Box.box) {
    if (flags & MsgBoxCloseDisabled) EnableMenuItem(GetSystemMenu(Box.box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    CreateTextControl(boxLib);
    if (Box.text) FillTextControl(shown);
    PlaceBox(shown);
    CreateButtons(buttonList);
    FocusButton(MsgDefButtonIndex(flags));
    RunBoxLoop(Box.box, Box.destroyed, KeyboardFilter, Box.quit);
  }
  if (Box.prevActive) EnableWindow(Box.prevActive, TRUE);
  UnregisterClassA(BoxClassName, inst);
  const int result = Box.result;
  Box.box = Box.text = nullptr;
  Box.font.Reset();
  Box.buttonCount = 0;
  return result;
}

// The four standard boxes: an empty caption or button list takes the default one.
int StandardBox(uintptr_t owner, const std::string& text, const std::string& caption, int captionItem,
                const std::string& buttonList, int charset, uint32_t flags, uint32_t timeoutMs) {
  return ShowMsgBox(owner, text, caption.empty() ? SUB::Item(MsgBoxDefaultCaptions, captionItem, "") : caption,
                    buttonList.empty() ? MsgBoxDefaultButtons : buttonList, charset, flags, timeoutMs);
}

}  // namespace

void SetMsgBoxFont(const std::string& faceName, int pointSize, int charset) {
  BoxFaceName = faceName;
  BoxCharset = charset;
  if (pointSize != 0) BoxPointSize = pointSize;
}

int ShowMsgBox(uintptr_t owner, const std::string& text, const std::string& caption, const std::string& buttonList,
               int charset, uint32_t flags, uint32_t timeoutMs) {
  // The box keeps its state process-wide; a second box while one shows would
  // take over that state and leave the first one's loop running forever.
  if (Box.open) return 0;
  flags = MsgFlagsForCharset(flags, charset);
  const std::string shown = owner == 0 ? BuildHeadingText(caption, text) : text;
  if (owner == 2) flags |= MsgBoxCloseDisabled;
  HWND ownerWnd = owner < 3 ? GetActiveWindow() : reinterpret_cast<HWND>(owner);
  flags |= MsgBoxAlwaysFlags;
  Box.open = true;
  Box.quit = BoxQuit();
  const int result = OpenBox(ownerWnd, shown, caption, buttonList, flags, timeoutMs);
  Box.open = false;
  WaitPumping(0, 100);
  if (Box.quit.seen) PostQuitMessage(Box.quit.code);
  return result;
}

void ErrorMsg(uintptr_t owner, const std::string& text, const std::string& caption, const std::string& buttonList,
              int charset) {
  StandardBox(owner, text, caption, 0, buttonList, charset, MB_OK | MB_ICONHAND, 0);
}

void AttentionMsg(uintptr_t owner, const std::string& text, const std::string& caption,
                  const std::string& buttonList, int charset, uint32_t timeoutMs) {
  StandardBox(owner, text, caption, 1, buttonList, charset, MB_OK | MB_ICONEXCLAMATION, timeoutMs);
}

bool AskYesNo(uintptr_t owner, const std::string& text, const std::string& caption, const std::string& buttonList,
              int charset, uint32_t timeoutMs) {
  return StandardBox(owner, text, caption, 2, buttonList, charset, MB_YESNO | MB_ICONQUESTION, timeoutMs) == IDYES;
}

bool AskOkCancel(uintptr_t owner, const std::string& text, const std::string& caption,
                 const std::string& buttonList, int charset) {
  return StandardBox(owner, text, caption, 2, buttonList, charset, MB_OKCANCEL | MB_ICONQUESTION, 0) == IDOK;
}
