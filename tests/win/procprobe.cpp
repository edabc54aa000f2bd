// Test program for process discovery: calls one routine and prints key=value lines.
//   procprobe family                        older | nt | newnt
//   procprobe find METHOD PATH PATHONLY     pid= by snapshot | module | window | list
//   procprobe findall PATHONLY PATH...     snapshot_I= module_I= window_I= list_I= per path I
//   procprobe timeit N PATH                 ms_METHOD= average time of each lookup over N calls
//   procprobe image PID                     image= full path of a process
//   procprobe running PATH [PATHONLY]       running=0|1
//   procprobe main PATH PATHONLY            hwnd= pid= class= title= of FindMainWindow
//   procprobe post PATH PATHONLY MSG WP LP  found=0|1 (PostProcessMessage)
//   procprobe close|quit PATH PATHONLY      found=0|1
//   procprobe terminate PATH PATHONLY       ok=0|1
//   procprobe wait PATH TIMEOUTMS [PATHONLY] ended=0|1 ms=elapsed
//   procprobe run PROGRAM [PARAMS]          ok= exit= then "--out--" output "--err--" error text
//   procprobe runstop PROGRAM PARAMS        as run; the callback asks to stop at the first piece
//   procprobe runlong N                     as run, with a program name of N letters
//   procprobe waitwnd CLASS TITLE           done=1 once no such window exists
//   procprobe analizer                      winner checks of TAnalizer on windows of its own
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "proc/ExecPipe.h"
#include "proc/Process.h"
#include "proc/ProcessViewer.h"
#include "util/Win64.h"

namespace {

void Put(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }
void Put(const char* key, unsigned long long value) { std::printf("%s=%llu\n", key, value); }
unsigned long long Id(HWND w) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w)); }

int pieces = 0;
bool g_stopAtFirst = false;  // runstop
void Collect(const std::string& piece, bool isError, void*, bool& stop) {
  ++pieces;
  std::printf("piece%s=%u\n", isError ? "_err" : "", static_cast<unsigned>(piece.size()));
  if (g_stopAtFirst) stop = true;
}

int Run(const std::string& program, const std::string& params, bool withCallback) {
  std::string err, out;
  uint32_t code = 12345;
  bool ok = RunConsoleCommand(program, params, SW_HIDE, withCallback ? Collect : nullptr, nullptr, 10, err, out,
                              code);
  Put("ok", ok);
  Put("exit", code);
  Put("pieces", pieces);
  std::printf("--out--\n%s--err--\n%s--end--\n", out.c_str(), err.c_str());
  return 0;
}

HWND MakeWindow(const char* title, HWND owner, bool visible) {
  HWND w = CreateWindowExA(0, "ProcProbe.Wnd", title, WS_POPUP, 0, 0, 10, 10, owner, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (visible) ShowWindow(w, SW_SHOWNOACTIVATE);
  return w;
}

// Real windows of this process through Collect and Best: each check prints
// whether the expected window won.
int Analizer() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ProcProbe.Wnd";
  RegisterClassA(&wc);
  const uint32_t pid = GetCurrentProcessId();
  auto best = [&]() {
    TAnalizer a(pid);
    a.Collect();
    Put("kept", a.Count());
    return reinterpret_cast<HWND>(a.Best());
  };
  Put("none", Id(best()));  // only windows the system made for the process, if any
  // A hidden untitled owner of two tool windows beats a visible titled window.
  HWND plain = MakeWindow("Plain", nullptr, true);
  HWND owner = MakeWindow("", nullptr, false);
  HWND t1 = MakeWindow("T1", owner, true);
  MakeWindow("T2", t1, true);  // owned through t1
  Put("owner_wins", best() == owner);
  DestroyWindow(owner);
  Put("plain_wins", best() == plain);
  DestroyWindow(plain);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // captured text goes out byte for byte
  const std::string cmd = argv[1];
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  const bool pathOnly = arg(3) == "1";
  if (cmd == "family") {
    WinFamily f = CurrentWinFamily();
    Put("family", f == WinFamily::Older ? "older" : f == WinFamily::NT ? "nt" : "newnt");
  } else if (cmd == "find") {
    const std::string m = arg(2), path = arg(3);
    const bool only = arg(4) == "1";
    uint32_t pid = m == "snapshot" ? FindPidBySnapshot(path, only)
                   : m == "module" ? FindPidByModules(path, only)
                   : m == "window" ? FindPidByWindows(path, only)
                   : m == "list"   ? FindPidByTaskList(path, only)
                                   : 0;
    Put("pid", pid);
  } else if (cmd == "findall") {
    const bool only = arg(2) == "1";
    for (int i = 3; i < argc; ++i) {
      const std::string n = std::to_string(i - 3);
      Put(("snapshot_" + n).c_str(), FindPidBySnapshot(argv[i], only));
      Put(("module_" + n).c_str(), FindPidByModules(argv[i], only));
      Put(("window_" + n).c_str(), FindPidByWindows(argv[i], only));
      Put(("list_" + n).c_str(), FindPidByTaskList(argv[i], only));
    }
  } else if (cmd == "timeit") {
    const int n = std::atoi(arg(2).c_str());
    const std::string path = arg(3);
    struct Method {
      const char* name;
      uint32_t (*fn)(const std::string&, bool);
    } methods[] = {{"snapshot", FindPidBySnapshot},
                   {"module", FindPidByModules},
                   {"window", FindPidByWindows},
                   {"list", FindPidByTaskList}};
    for (const Method& m : methods) {
      const int64_t t0 = MilliClock();
      for (int i = 0; i < n; ++i) m.fn(path, true);
      std::printf("ms_%s=%.2f\n", m.name, static_cast<double>(MilliClock() - t0) / (n > 0 ? n : 1));
    }
  } else if (cmd == "image") {
    Put("image", ProcessImagePath(static_cast<uint32_t>(std::strtoul(arg(2).c_str(), nullptr, 10))));
  } else if (cmd == "running") {
    Put("running", IsProcessRunning(arg(2), pathOnly));
  } else if (cmd == "main") {
    HWND w = FindMainWindow(arg(2), pathOnly);
    DWORD pid = 0;
    if (w) GetWindowThreadProcessId(w, &pid);
    Put("hwnd", Id(w));
    Put("pid", pid);
    Put("class", GetWindowClassText(w));
    Put("title", GetWindowTitleText(w));
  } else if (cmd == "post") {
    Put("found", PostProcessMessage(arg(2), pathOnly, static_cast<UINT>(std::strtoul(arg(4).c_str(), nullptr, 10)),
                                    std::strtoul(arg(5).c_str(), nullptr, 10), std::strtol(arg(6).c_str(), nullptr, 10)));
  } else if (cmd == "close") {
    Put("found", CloseProcessWindow(arg(2), pathOnly));
  } else if (cmd == "quit") {
    Put("found", QuitProcessWindow(arg(2), pathOnly));
  } else if (cmd == "terminate") {
    Put("ok", TerminateProcessByPath(arg(2), pathOnly));
  } else if (cmd == "wait") {
    const int64_t t0 = MilliClock();
    const bool ended = WaitForProcessEnd(arg(2), static_cast<uint32_t>(std::strtoul(arg(3).c_str(), nullptr, 10)),
                                         arg(4) == "1");
    Put("ended", ended);
    Put("ms", static_cast<unsigned long long>(MilliClock() - t0));
  } else if (cmd == "run" || cmd == "runstop") {
    g_stopAtFirst = cmd == "runstop";
    return Run(arg(2), arg(3), cmd == "runstop" || getenv("PROBE_CALLBACK"));
  } else if (cmd == "runlong") {
    return Run(std::string(std::strtoul(arg(2).c_str(), nullptr, 10), 'x'), "", true);
  } else if (cmd == "waitwnd") {
    WaitWhileWindowExists(arg(2), arg(3));
    Put("done", 1);
  } else if (cmd == "analizer") {
    return Analizer();
  } else {
    return 2;
  }
  return 0;
}
