// Debug viewer for the tests: a hidden ".ZDebug." window that stores every
// chunk it receives. Usage: dbgview.exe OUTFILE
//   OUTFILE         all chunk texts, in order of arrival
//   OUTFILE.chunks  the length of each chunk, one decimal per line
//   OUTFILE.params  the first message parameter of each chunk, one per line
//   OUTFILE.ready   written once the window exists
// Ends when OUTFILE.stop appears (checked every 100 ms) or after 10 minutes.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string g_out;
UINT g_msg = 0;
DWORD g_started = 0;
const DWORD kLifetimeMs = 10 * 60 * 1000;

void Append(const std::string& path, const char* data, DWORD n) {
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (n) WriteFile(h, data, n, &written, nullptr);
  CloseHandle(h);
}

void AppendLine(const std::string& path, unsigned long value) {
  char line[32];
  int n = std::snprintf(line, sizeof(line), "%lu\r\n", value);
  Append(path, line, static_cast<DWORD>(n));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

LRESULT CALLBACK ViewerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_msg != 0 && msg == g_msg) {
    char name[256] = {0};
    UINT n = GlobalGetAtomNameA(static_cast<ATOM>(lp), name, sizeof(name));
    Append(g_out, name, n);
    AppendLine(g_out + ".chunks", n);
    AppendLine(g_out + ".params", static_cast<unsigned long>(wp));
    return 0;
  }
  if (msg == WM_TIMER) {
    if (Exists(g_out + ".stop") || GetTickCount() - g_started > kLifetimeMs) DestroyWindow(wnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbgview OUTFILE\n");
    return 2;
  }
  g_out = argv[1];
  g_started = GetTickCount();
  g_msg = RegisterWindowMessageA(".Z_DebugMsg.") & 0xFFFF;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = ViewerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = ".ZDebug.";
  if (!RegisterClassA(&wc)) return 3;
  // A plain (hidden) top-level window: the sender looks it up with FindWindowA,
  // which does not see message-only windows.
  HWND wnd = CreateWindowA(".ZDebug.", "Debug viewer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!wnd) return 4;
  SetTimer(wnd, 1, 100, nullptr);
  Append(g_out + ".ready", "1", 1);

  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
