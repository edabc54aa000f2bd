// Test program that shows the rich-edit notice box with arguments from its
// command line and writes what happened to a file.
//
// Usage: informgui.exe RESULT [key=value ...]
//   title=T  button=CAPTION  buttonfile=PATH  text=T  textfile=PATH  link=URL
//   (the files are read as raw bytes, for texts outside the code page of argv)
//   width=N height=N (default 360)  rtl=0|1  face=NAME  points=N (default 8)
//   charset=N (default 1)  owner=window (a visible owner window is made first)
//   second=1   after the first box, show a second one titled T + " (2)"
// RESULT receives key=value lines: result (true/false; result2 for a second
// box), refused (the reason a link was not opened), boxes (how many box
// windows this process showed), and for the first box seen: text_class,
// text_face and text_charset (the text control's character format, or its
// font for the plain fallback), text_font and button_font
// ("face|height|charset" of the font the control was given, empty when it
// does not tell), owner_enabled_during (1/0, with an owner window) and
// screen (w,h). Exit code 0.
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OwnerWindow.h"
#include "ui/StubInformDlg.h"
#include "ui/StubInformLayout.h"
#include "util/Files.h"

namespace {

HWND OwnerWnd = nullptr;
volatile LONG Done = 0;
// Written by the watcher thread, read by the main thread after it has ended.
int BoxesSeen = 0;
std::string FontReport;
bool WantButton = false;  // set before the watcher starts: a box with text and a web link

std::string FontText(HWND w) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
  LOGFONTA lf = {};
  if (!font || !GetObjectA(font, sizeof lf, &lf)) return "";
  return std::string(lf.lfFaceName) + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfCharSet);
}

struct Parts {
  HWND text = nullptr;
  HWND button = nullptr;
};

BOOL CALLBACK CollectPart(HWND child, LPARAM lp) {
  Parts* p = reinterpret_cast<Parts*>(lp);
  char cls[64] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (_stricmp(cls, "Button") == 0) p->button = child;
  else p->text = child;
  return TRUE;
}

void DescribeBox(HWND box) {
  Parts p;
  EnumChildWindows(box, CollectPart, reinterpret_cast<LPARAM>(&p));
  std::string r;
  if (p.text) {
    char cls[64] = {};
    GetClassNameA(p.text, cls, sizeof cls);
    r += std::string("text_class=") + cls + "\n";
    r += "text_font=" + FontText(p.text) + "\n";
    if (_stricmp(cls, "RICHEDIT") == 0) {
      CHARFORMATA cf = {};
      cf.cbSize = sizeof cf;
      SendMessageA(p.text, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
      r += std::string("text_face=") + cf.szFaceName + "\ntext_charset=" + std::to_string(cf.bCharSet) + "\n";
    }
  }
  r += "button_font=" + (p.button ? FontText(p.button) : std::string()) + "\n";
  if (OwnerWnd) r += std::string("owner_enabled_during=") + (IsWindowEnabled(OwnerWnd) ? "1" : "0") + "\n";
  FontReport = r;
}

// True once the box's controls exist: the window is shown before its children
// are made, so a look right then finds none. The button comes after the text
// control, so its font being set means the text control is complete too (a
// RichEdit need not answer WM_GETFONT).
bool PartsReady(HWND box) {
  Parts p;
  EnumChildWindows(box, CollectPart, reinterpret_cast<LPARAM>(&p));
  if (!p.text) return false;
  return !WantButton || (p.button && SendMessageA(p.button, WM_GETFONT, 0, 0));
}

// Counts the box windows of this process as they come and describes the first.
DWORD WINAPI WatchBoxes(void*) {
  const DWORD pid = GetCurrentProcessId();
  HWND last = nullptr;
  for (int i = 0; i < 2400 && !Done; ++i, Sleep(25)) {
    HWND box = FindWindowA("ZRichEditBox", nullptr);
    DWORD owner = 0;
    if (!box || box == last || !GetWindowThreadProcessId(box, &owner) || owner != pid || !IsWindowVisible(box))
      continue;
    last = box;
    if (++BoxesSeen == 1) {
      for (int j = 0; j < 400 && IsWindow(box) && !PartsReady(box); ++j) Sleep(5);
      DescribeBox(box);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string title = "New Version", button = "Download", text, link, face;
  int width = 360, height = 360, points = 8, charset = 1;
  bool rtl = false, second = false, ownerWindow = false;
  for (int i = 2; i < argc; ++i) {
    const char* eq = strchr(argv[i], '=');
    if (!eq) continue;
    const std::string key(argv[i], eq - argv[i]);
    const char* v = eq + 1;
    if (key == "title") title = v;
    else if (key == "button") button = v;
    else if (key == "buttonfile") button = ReadFilePart(v, 0, 0);
    else if (key == "text") text = v;
    else if (key == "textfile") text = ReadFilePart(v, 0, 0);
    else if (key == "link") link = v;
    else if (key == "width") width = atoi(v);
    else if (key == "height") height = atoi(v);
    else if (key == "rtl") rtl = atoi(v) != 0;
    else if (key == "face") face = v;
    else if (key == "points") points = atoi(v);
    else if (key == "charset") charset = atoi(v);
    else if (key == "second") second = atoi(v) != 0;
    else if (key == "owner") ownerWindow = strcmp(v, "window") == 0;
  }
  if (ownerWindow) OwnerWnd = MakeOwnerWindow("InformGuiOwner");
  const uintptr_t owner = reinterpret_cast<uintptr_t>(OwnerWnd);
  WantButton = !text.empty() && IsWebLink(link);
  HANDLE watcher = CreateThread(nullptr, 0, WatchBoxes, nullptr, 0, nullptr);
  std::string refused = "unset";
  std::string out = "result=";
  out += ShowRichEditBox(owner, title, button, text, link, width, height, rtl, face, points, charset, &refused)
             ? "true\n"
             : "false\n";
  out += "refused=" + refused + "\n";
  if (second)
    out += std::string("result2=") +
           (ShowRichEditBox(owner, title + " (2)", button, text, link, width, height, rtl, face, points, charset)
                ? "true\n"
                : "false\n");
  InterlockedExchange(&Done, 1);
  if (watcher) {
    WaitForSingleObject(watcher, 5000);
    CloseHandle(watcher);
  }
  out += "boxes=" + std::to_string(BoxesSeen) + "\n" + FontReport;
  out += "screen=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "," +
         std::to_string(GetSystemMetrics(SM_CYSCREEN)) + "\n";
  FILE* f = fopen(argv[1], "wb");
  if (f) {
    fputs(out.c_str(), f);
    fclose(f);
  }
  return 0;
}
