// UI robot for the end-to-end tests: finds a top-level window by class, reports
// what it shows (text, bold ranges, buttons, focus) and then performs one action.
//
// Usage: robot.exe REPORT [--class NAME] [--timeout MS] [--after MS] ACTION [ARG]
//   REPORT        file that receives the report (key=value lines, see below)
//   --class NAME  window class to wait for (default "ZMsgBox")
//   --timeout MS  how long to wait for the window (default 20000)
//   --after MS    after the action, how long to wait for the window to go away
//                 (default 3000; the report's "after" line tells the outcome)
//   ACTION:
//     none          report only
//     press N       click button N (0 = leftmost) with BM_CLICK
//     command N     send the box WM_COMMAND/BN_CLICKED for button N
//     key VK        post WM_KEYDOWN + WM_KEYUP to the focused control; VK is a
//                   decimal code or RETURN, ESCAPE, TAB, LEFT, RIGHT, UP, DOWN, or
//                   one letter A-Z
//     char C        post WM_CHAR with the character C to the focused control
//     close         post WM_SYSCOMMAND SC_CLOSE to the window
//     wmclose       post WM_CLOSE to the window
//     quit CODE     post WM_QUIT with CODE to the window's thread
//     wait          do nothing (the "after" wait shows e.g. a timeout)
//     watch MS      until the window is gone or MS passed, check every 10 ms
//                   whether it is visible; the report's "ever_visible" (1/0)
//                   tells whether it ever was
//     autoplay      send the registered "QueryCancelAutoPlay" message; the
//                   report's "reply" line has the answer
//     resize W,H    give the window the outer size W x H (top-left stays)
// Report lines: found, hwnd, title, rect (left,top,right,bottom), client (w,h),
// client_origin (screen x,y of the client area's top-left), enabled (1/0), visible (1/0), static (text of
// the first Static child), text_class, text_style, text_exstyle, text_rect, text (C
// escapes: \r \n \t \\ \xHH), lines (EM_GETLINECOUNT), bold (ranges "start-end", end exclusive, comma
// separated; a run goes on across line breaks and ends after its last bold
// character), last_line (RichEdit with several lines: client y of the last
// line's top and the line height), text_font (RichEdit: face|charset of its
// first character), text_client (w,h of the text control),
// buttons, buttonN (caption|left,top,right,bottom|code|default 0/1),
// focus (button index, -1 for none), close_greyed (1/0, -1 unknown), after
// (gone/present). Exit code 0 when the window was found, 2 when not.
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Found {
  HWND wnd = nullptr;
  HWND text = nullptr;
  HWND label = nullptr;  // first Static child
  std::vector<HWND> buttons;
};

std::string Escape(const std::string& s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c >= 0x7F) {
      snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

std::string ClassOf(HWND w) {
  char buf[256] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

std::string TextOf(HWND w) {
  const LRESULT n = SendMessageA(w, WM_GETTEXTLENGTH, 0, 0);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = SendMessageA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

std::string RectText(const RECT& r) {
  char buf[80];
  snprintf(buf, sizeof buf, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
  return buf;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lp) {
  Found* f = reinterpret_cast<Found*>(lp);
  if (GetParent(child) != f->wnd) return TRUE;
  const std::string cls = ClassOf(child);
  if (_stricmp(cls.c_str(), "Static") == 0 && !f->label) f->label = child;
  if (_stricmp(cls.c_str(), "Button") == 0) f->buttons.push_back(child);
  else if (_stricmp(cls.c_str(), "RICHEDIT") == 0 || _stricmp(cls.c_str(), "Edit") == 0 ||
           _strnicmp(cls.c_str(), "RichEdit", 8) == 0)
    f->text = child;
  return TRUE;
}

// A page of memory in the process of a window: the RichEdit calls take
// pointers, which must point into the process that owns the control.
class RemotePage {
 public:
  explicit RemotePage(HWND wnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    proc_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (proc_) base_ = static_cast<char*>(VirtualAllocEx(proc_, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  }
  ~RemotePage() {
    if (base_) VirtualFreeEx(proc_, base_, 0, MEM_RELEASE);
    if (proc_) CloseHandle(proc_);
  }
  bool ok() const { return base_ != nullptr; }
  LPARAM at(size_t off) const { return reinterpret_cast<LPARAM>(base_ + off); }
  void put(size_t off, const void* data, size_t n) {
    SIZE_T done = 0;
    WriteProcessMemory(proc_, base_ + off, data, n, &done);
  }
  void get(size_t off, void* data, size_t n) {
    SIZE_T done = 0;
    ReadProcessMemory(proc_, base_ + off, data, n, &done);
  }

 private:
  HANDLE proc_ = nullptr;
  char* base_ = nullptr;
};

void Select(HWND text, RemotePage& page, LONG from, LONG to) {
  CHARRANGE cr = {from, to};
  page.put(0, &cr, sizeof cr);
  SendMessageA(text, EM_EXSETSEL, 0, page.at(0));
}

// Bold ranges of a RichEdit, one character at a time.
std::string BoldRanges(HWND text, const std::string& brk) {
  const int length = static_cast<int>(brk.size());
  RemotePage page(text);
  if (!page.ok()) return "?";
  std::string out;
  int runStart = -1, lastBold = -1;
  for (int i = 0; i <= length; ++i) {
    bool bold = false;
    if (i < length) {
      // Line breaks carry the format of whatever stands around them; a run
      // ends at its last bold character and goes on across a break.
      if (brk[i]) continue;
      Select(text, page, i, i + 1);
      CHARFORMATA cf = {};
      cf.cbSize = sizeof cf;
      page.put(64, &cf, sizeof cf);
      SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, page.at(64));
      page.get(64, &cf, sizeof cf);
      bold = (cf.dwMask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD);
    }
    if (bold) {
      if (runStart < 0) runStart = i;
      lastBold = i;
    } else if (runStart >= 0) {
      if (!out.empty()) out += ",";
      out += std::to_string(runStart) + "-" + std::to_string(lastBold + 1);
      runStart = -1;
    }
  }
  Select(text, page, 0, 0);
  return out;
}

// Client y of the first character of a line of a RichEdit (EM_POSFROMCHAR
// with a POINTL pointer), -1 when it cannot be asked.
long LineTop(HWND text, RemotePage& page, int line) {
  const LRESULT index = SendMessageA(text, EM_LINEINDEX, line, 0);
  if (index < 0) return -1;
  POINTL pt = {-1, -1};
  page.put(128, &pt, sizeof pt);
  SendMessageA(text, EM_POSFROMCHAR, static_cast<WPARAM>(page.at(128)), index);
  page.get(128, &pt, sizeof pt);
  return pt.y;
}

// "face|charset" of the first character of a RichEdit, "?" when it cannot be asked.
std::string FirstCharFont(HWND text) {
  RemotePage page(text);
  if (!page.ok()) return "?";
  Select(text, page, 0, 1);
  CHARFORMATA cf = {};
  cf.cbSize = sizeof cf;
  page.put(64, &cf, sizeof cf);
  SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, page.at(64));
  page.get(64, &cf, sizeof cf);
  Select(text, page, 0, 0);
  cf.szFaceName[LF_FACESIZE - 1] = 0;
  return std::string(cf.szFaceName) + "|" + std::to_string(cf.bCharSet);
}

// "top of the last line, line height" of a RichEdit with several lines.
std::string LastLine(HWND text) {
  const int lines = static_cast<int>(SendMessageA(text, EM_GETLINECOUNT, 0, 0));
  RemotePage page(text);
  if (!page.ok() || lines < 2) return "";
  const long first = LineTop(text, page, 0), second = LineTop(text, page, 1), last = LineTop(text, page, lines - 1);
  return std::to_string(last) + "," + std::to_string(second - first);
}

// One byte per character: 1 for CR and LF.
std::string BreakMask(const std::string& text) {
  std::string m(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) m[i] = (text[i] == '\r' || text[i] == '\n') ? 1 : 0;
  return m;
}

// Whether SC_CLOSE is greyed, -1 when the menu of the window cannot be read
// from this process (Wine keeps menus per process).
int CloseGreyed(HWND wnd) {
  HMENU menu = GetSystemMenu(wnd, FALSE);
  if (!menu) return -1;
  const UINT st = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
  if (st == static_cast<UINT>(-1)) return -1;
  return (st & (MF_GRAYED | MF_DISABLED)) ? 1 : 0;
}

int KeyCode(const char* name) {
  static const struct {
    const char* name;
    int vk;
  } names[] = {{"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB}, {"LEFT", VK_LEFT},
               {"RIGHT", VK_RIGHT},   {"UP", VK_UP},         {"DOWN", VK_DOWN}, {"SPACE", VK_SPACE}};
  for (const auto& n : names)
    if (_stricmp(n.name, name) == 0) return n.vk;
  if (strlen(name) == 1 && isalpha(static_cast<unsigned char>(name[0]))) return toupper(name[0]);
  return atoi(name);
}

HWND FocusOf(HWND wnd) {
  GUITHREADINFO gti = {};
  gti.cbSize = sizeof gti;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &gti)) return gti.hwndFocus;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: robot REPORT [--class NAME] [--timeout MS] [--after MS] ACTION [ARG]\n");
    return 1;
  }
  const char* reportPath = argv[1];
  std::string cls = "ZMsgBox";
  DWORD timeout = 20000, after = 3000;
  int a = 2;
  for (; a + 1 < argc && strncmp(argv[a], "--", 2) == 0; a += 2) {
    if (strcmp(argv[a], "--class") == 0) cls = argv[a + 1];
    else if (strcmp(argv[a], "--timeout") == 0) timeout = strtoul(argv[a + 1], nullptr, 10);
    else if (strcmp(argv[a], "--after") == 0) after = strtoul(argv[a + 1], nullptr, 10);
  }
  const std::string action = a < argc ? argv[a] : "none";
  const char* arg = a + 1 < argc ? argv[a + 1] : "";

  std::string report;
  Found f;
  const DWORD t0 = GetTickCount();
  while (!(f.wnd = FindWindowA(cls.c_str(), nullptr)) && GetTickCount() - t0 < timeout) Sleep(50);
  if (!f.wnd) {
    report = "found=0\n";
    FILE* out = fopen(reportPath, "wb");
    if (out) {
      fputs(report.c_str(), out);
      fclose(out);
    }
    return 2;
  }
  // The window's thread answers only from its message loop, so this returns
  // once the window is completely built.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(f.wnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
  Sleep(150);
  EnumChildWindows(f.wnd, CollectChild, reinterpret_cast<LPARAM>(&f));

  char buf[256];
  RECT r;
  GetWindowRect(f.wnd, &r);
  RECT cr;
  GetClientRect(f.wnd, &cr);
  snprintf(buf, sizeof buf, "found=1\nhwnd=0x%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f.wnd)));
  report += buf;
  char title[1024] = {};
  GetWindowTextA(f.wnd, title, sizeof title);
  report += "title=" + Escape(title) + "\n";
  report += "rect=" + RectText(r) + "\n";
  report += std::string("enabled=") + (IsWindowEnabled(f.wnd) ? "1" : "0") + "\n";
  report += std::string("visible=") + (IsWindowVisible(f.wnd) ? "1" : "0") + "\n";
  if (f.label) report += "static=" + Escape(TextOf(f.label)) + "\n";
  report += "client=" + std::to_string(cr.right) + "," + std::to_string(cr.bottom) + "\n";
  POINT origin = {0, 0};
  ClientToScreen(f.wnd, &origin);
  report += "client_origin=" + std::to_string(origin.x) + "," + std::to_string(origin.y) + "\n";
  if (f.text) {
    const std::string text = TextOf(f.text);
    report += "text_class=" + ClassOf(f.text) + "\n";
    snprintf(buf, sizeof buf, "text_style=0x%08lx\ntext_exstyle=0x%08lx\n",
             static_cast<unsigned long>(GetWindowLongA(f.text, GWL_STYLE)),
             static_cast<unsigned long>(GetWindowLongA(f.text, GWL_EXSTYLE)));
    report += buf;
    RECT tr;
    GetWindowRect(f.text, &tr);
    report += "text_rect=" + RectText(tr) + "\n";
    report += "text=" + Escape(text) + "\n";
    report += "lines=" + std::to_string(static_cast<long>(SendMessageA(f.text, EM_GETLINECOUNT, 0, 0))) + "\n";
    const bool rich = _strnicmp(ClassOf(f.text).c_str(), "RICHEDIT", 8) == 0;
    report += "bold=" + (rich ? BoldRanges(f.text, BreakMask(text)) : std::string()) + "\n";
    if (rich) report += "last_line=" + LastLine(f.text) + "\n";
    if (rich) report += "text_font=" + FirstCharFont(f.text) + "\n";
    RECT tc;
    GetClientRect(f.text, &tc);
    report += "text_client=" + std::to_string(tc.right) + "," + std::to_string(tc.bottom) + "\n";
  }
  HWND focus = FocusOf(f.wnd);
  int focusIndex = -1;
  report += "buttons=" + std::to_string(f.buttons.size()) + "\n";
  for (size_t i = 0; i < f.buttons.size(); ++i) {
    HWND b = f.buttons[i];
    RECT br;
    GetWindowRect(b, &br);
    char cap[256] = {};
    GetWindowTextA(b, cap, sizeof cap);
    const LONG style = GetWindowLongA(b, GWL_STYLE);
    report += "button" + std::to_string(i) + "=" + Escape(cap) + "|" + RectText(br) + "|" +
              std::to_string(static_cast<long>(GetWindowLongPtrA(b, GWLP_USERDATA))) + "|" +
              ((style & 0x0F) == BS_DEFPUSHBUTTON ? "1" : "0") + "\n";
    if (b == focus) focusIndex = static_cast<int>(i);
  }
  report += "focus=" + std::to_string(focusIndex) + "\n";
  report += "close_greyed=" + std::to_string(CloseGreyed(f.wnd)) + "\n";

  HWND target = focus ? focus : f.wnd;
  if (action == "press" || action == "command") {
    const size_t i = strtoul(arg, nullptr, 10);
    if (i < f.buttons.size()) {
      if (action == "press") PostMessageA(f.buttons[i], BM_CLICK, 0, 0);
      else
        PostMessageA(f.wnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(f.buttons[i]), BN_CLICKED),
                     reinterpret_cast<LPARAM>(f.buttons[i]));
    }
  } else if (action == "key") {
    const int vk = KeyCode(arg);
    const UINT scan = MapVirtualKeyA(vk, 0);
    PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
  } else if (action == "char") {
    PostMessageA(target, WM_CHAR, static_cast<unsigned char>(arg[0]), 1);
  } else if (action == "close") {
    PostMessageA(f.wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (action == "wmclose") {
    PostMessageA(f.wnd, WM_CLOSE, 0, 0);
  } else if (action == "autoplay") {
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(f.wnd, RegisterWindowMessageA("QueryCancelAutoPlay"), 0, 0, SMTO_NORMAL, 5000, &reply);
    report += "reply=" + std::to_string(static_cast<unsigned long>(reply)) + "\n";
  } else if (action == "resize") {
    const char* comma = strchr(arg, ',');
    if (comma)
      SetWindowPos(f.wnd, nullptr, 0, 0, atoi(arg), atoi(comma + 1), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (action == "watch") {
    const DWORD span = strtoul(arg, nullptr, 10), t1 = GetTickCount();
    bool seen = IsWindowVisible(f.wnd) != FALSE;
    while (IsWindow(f.wnd) && GetTickCount() - t1 < span) {
      seen = seen || IsWindowVisible(f.wnd);
      Sleep(10);
    }
    report += std::string("ever_visible=") + (seen ? "1" : "0") + "\n";
  } else if (action == "quit") {
    PostThreadMessageA(GetWindowThreadProcessId(f.wnd, nullptr), WM_QUIT, atoi(arg), 0);
  }
  if (action != "none") {
    const DWORD t1 = GetTickCount();
    while (IsWindow(f.wnd) && GetTickCount() - t1 < after) Sleep(50);
    report += std::string("after=") + (IsWindow(f.wnd) ? "present" : "gone") + "\n";
  }
  FILE* out = fopen(reportPath, "wb");
  if (!out) return 1;
  fputs(report.c_str(), out);
  fclose(out);
  return 0;
}
