// A stand-in for an installed product: a window program that the process
// lookups find and that shut-down and restart methods act on.
//
// Switches (each "/name" or "/name=value", any order):
//   /title=TEXT     main window title (default "Fake Product")
//   /notitle        main window without a title
//   /class=NAME     main window class (default "FakeProduct.Main")
//   /tools=N        N visible tool windows owned by the main window, titled "Tool N"
//   /hidden         main window stays invisible
//   /nowindow       no window at all (a background process); only /life, /quitfile
//                   or termination end it
//   /ignoreclose    WM_CLOSE is logged and otherwise ignored
//   /ready=PATH     written once the windows exist: "pid=N", "hwnd=N" (main window, 0 without)
//   /marker=PATH    written when the program ends normally: "pid=N", "end=REASON",
//                   "exe=PATH"; REASON is close (WM_CLOSE accepted), quit (WM_QUIT
//                   posted to it), life (the /life time ran out) or quitfile
//   /log=PATH       one line appended per WM_CLOSE, WM_QUIT and message at or above
//                   WM_USER: "msg=N wp=N lp=N"
//   /starts=PATH    one line appended at every start: "start pid=N exe=PATH cmd=COMMAND LINE"
//   /quitfile=PATH  ends (reason quitfile) once PATH exists (checked every 100 ms)
//   /life=MS        ends by itself after MS milliseconds (default 120000; 0 = never)
//   /exit=N         exit code (default 0)
// Standard output gets "started pid=N" at once (for runs with captured output).
// A terminated process writes no marker, so its absence tells termination apart.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_log, g_marker, g_quitFile, g_reason = "quit";
bool g_ignoreClose = false;
HWND g_main = nullptr;
UINT_PTR g_lifeTimer = 0, g_quitFileTimer = 0;  // thread timers: the system picks the identifiers

// Value of "/name=value" or presence of "/name" in the command line arguments.
bool Switch(int argc, char** argv, const char* name, std::string* value) {
  const std::string key = std::string("/") + name;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == key) {
      if (value) value->clear();
      return true;
    }
    if (a.size() > key.size() && a.compare(0, key.size() + 1, key + "=") == 0) {
      if (value) *value = a.substr(key.size() + 1);
      return true;
    }
  }
  return false;
}

void AppendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\r\n", line.c_str());
    std::fclose(f);
  }
}

void WriteFileText(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  const std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);  // readers never see half a file
  }
}

std::string ExePath() {
  char buf[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return buf;
}

void LogMessage(UINT m, WPARAM wp, LPARAM lp) {
  char line[96];
  std::snprintf(line, sizeof(line), "msg=%u wp=%lu lp=%ld", m, static_cast<unsigned long>(wp), static_cast<long>(lp));
  AppendLine(g_log, line);
}

void End(const char* reason) {
  g_reason = reason;
  PostQuitMessage(0);
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id == g_lifeTimer) End("life");
  if (id == g_quitFileTimer && GetFileAttributesA(g_quitFile.c_str()) != INVALID_FILE_ATTRIBUTES) End("quitfile");
}

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE || m >= WM_USER) LogMessage(m, wp, lp);
  if (m == WM_CLOSE) {
    if (g_ignoreClose) return 0;
    g_reason = "close";
    DestroyWindow(w);
    return 0;
  }
  if (m == WM_DESTROY && w == g_main) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Fake Product", cls = "FakeProduct.Main", value, ready, starts;
  Switch(argc, argv, "title", &title);
  Switch(argc, argv, "class", &cls);
  Switch(argc, argv, "log", &g_log);
  Switch(argc, argv, "marker", &g_marker);
  Switch(argc, argv, "ready", &ready);
  Switch(argc, argv, "starts", &starts);
  Switch(argc, argv, "quitfile", &g_quitFile);
  if (Switch(argc, argv, "notitle", nullptr)) title.clear();
  g_ignoreClose = Switch(argc, argv, "ignoreclose", nullptr);
  const int tools = Switch(argc, argv, "tools", &value) ? std::atoi(value.c_str()) : 0;
  const long life = Switch(argc, argv, "life", &value) ? std::atol(value.c_str()) : 120000;
  const int exitCode = Switch(argc, argv, "exit", &value) ? std::atoi(value.c_str()) : 0;
  const bool noWindow = Switch(argc, argv, "nowindow", nullptr);
  const bool hidden = Switch(argc, argv, "hidden", nullptr);

  const std::string pid = std::to_string(GetCurrentProcessId());
  AppendLine(starts, "start pid=" + pid + " exe=" + ExePath() + " cmd=" + GetCommandLineA());
  std::printf("started pid=%s\n", pid.c_str());
  std::fflush(stdout);

  if (!noWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    wc.lpszClassName = "FakeProduct.Tool";
    RegisterClassA(&wc);
    g_main = CreateWindowExA(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (!g_main) return 3;
    if (!hidden) ShowWindow(g_main, SW_SHOWNOACTIVATE);
    for (int i = 1; i <= tools; ++i) {
      HWND t = CreateWindowExA(WS_EX_TOOLWINDOW, "FakeProduct.Tool", ("Tool " + std::to_string(i)).c_str(),
                               WS_POPUP | WS_CAPTION, 60 + 20 * i, 260, 120, 60, g_main, nullptr, wc.hInstance,
                               nullptr);
      if (t) ShowWindow(t, SW_SHOWNOACTIVATE);
    }
  }
  if (life > 0) g_lifeTimer = SetTimer(nullptr, 0, static_cast<UINT>(life), OnTimer);
  if (!g_quitFile.empty()) g_quitFileTimer = SetTimer(nullptr, 0, 100, OnTimer);
  WriteFileText(ready, "pid=" + pid + "\r\nhwnd=" + std::to_string(reinterpret_cast<uintptr_t>(g_main)) + "\r\n");

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (msg.message == WM_QUIT && g_reason == "quit") LogMessage(WM_QUIT, msg.wParam, msg.lParam);
  WriteFileText(g_marker, "pid=" + pid + "\r\nend=" + g_reason + "\r\nexe=" + ExePath() + "\r\n");
  return exitCode;
}
