// Process lookups and the operations on a found process. The process-status
// functions are bound at run time from the system folder's PSAPI.
#include "proc/Process.h"

#include <cstring>
#include <vector>

#include "proc/ExecPipe.h"
#include "proc/ProcessCore.h"
#include "proc/ProcessViewer.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Handles.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

typedef BOOL(WINAPI* EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI* ModuleTextFn)(HANDLE, HMODULE, LPSTR, DWORD);
typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPSTR, PDWORD);

// Bound on first use; PSAPI stays loaded for the life of the process.
struct PsapiFns {
  bool tried = false;
  EnumProcessesFn enumProcesses = nullptr;
  EnumProcessModulesFn enumModules = nullptr;
  ModuleTextFn fileName = nullptr;
  ModuleTextFn baseName = nullptr;
};
PsapiFns g_psapi;  // Psapi(); read by the module lookup, the image path and the end wait

const PsapiFns& Psapi() {
  if (!g_psapi.tried) {
    g_psapi.tried = true;
    HMODULE h = LoadSystemLibrary("psapi.dll");
    g_psapi.enumProcesses = BindProc<EnumProcessesFn>(h, "EnumProcesses");
    g_psapi.enumModules = BindProc<EnumProcessModulesFn>(h, "EnumProcessModules");
    g_psapi.fileName = BindProc<ModuleTextFn>(h, "GetModuleFileNameExA");
    g_psapi.baseName = BindProc<ModuleTextFn>(h, "GetModuleBaseNameA");
  }
  return g_psapi;
}

const DWORD kQueryLimited = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION (Vista and later)

std::string ShortForm(const std::string& path) {
  if (path.empty()) return std::string();
  char buf[MAX_PATH + 1] = {0};
  DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
}

// Does the process whose executable the system reports as image match?
bool ImageMatches(const std::string& path, const std::string& shortPath, const std::string& image,
                  bool byPathOnly) {
  ProcessFacts f;
  f.image = image;
  if (ExtractFileName(image).size() != image.size()) f.imageShort = ShortForm(image);
  return ProcessMatchesPath(path, shortPath, f, byPathOnly);
}

// The same by the process's image path: only that file counts.
bool PidMatchesPath(const std::string& path, const std::string& shortPath, uint32_t pid) {
  return ImageMatches(path, shortPath, ProcessImagePath(pid), true);
}

// Every process identifier; the buffer grows until the list fits.
std::vector<DWORD> AllProcessIds() {
  std::vector<DWORD> ids;
  if (!Psapi().enumProcesses) return ids;
  for (DWORD bytes = 1024; bytes <= 4 * 1024 * 1024; bytes += 1024) {
    ids.resize(bytes / sizeof(DWORD));  // the call overwrites what it reports
    DWORD got = 0;
    if (!Psapi().enumProcesses(ids.data(), bytes, &got)) break;
    if (got < bytes) {
      ids.resize(got / sizeof(DWORD));
      return ids;
    }
  }
  ids.clear();
  return ids;
}

bool PidListed(DWORD pid) {
  for (DWORD id : AllProcessIds())
    if (id == pid) return true;
  return false;
}

// The lookup each operation family uses to find a process to act on.
uint32_t FindPidForAction(const std::string& path, bool byPathOnly) {
  return CurrentWinFamily() == WinFamily::Older ? FindPidBySnapshot(path, byPathOnly)
                                                : FindPidByWindows(path, byPathOnly);
}

}  // namespace

WinFamily CurrentWinFamily() {
  if (!IsWinNT()) return WinFamily::Older;
  return IsWindows8OrLater() ? WinFamily::NewerNT : WinFamily::NT;
}

std::string ProcessImagePath(uint32_t pid) {
  char buf[MAX_PATH * 2] = {0};
  DWORD n = 0;  // characters of buf that hold the path
  if (pid != 0) {
    // The image name query reads 64-bit processes from a 32-bit one too.
    auto query = BindProc<QueryImageNameFn>(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA");
    if (query) {
      HANDLE h = OpenProcess(kQueryLimited, FALSE, pid);
      if (!h) h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
      if (h) {
        DWORD got = sizeof(buf) - 1;
        if (query(h, 0, buf, &got) && got > 0) n = got;
        CloseHandle(h);
      }
    }
    if (n == 0 && Psapi().fileName) {
      HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
      if (h) {
        n = Psapi().fileName(h, nullptr, buf, sizeof(buf) - 1);
        if (n >= sizeof(buf)) n = 0;
        CloseHandle(h);
      }
    }
  }
  return std::string(buf, n);
}

// ---- Lookups ----

uint32_t FindPidBySnapshot(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  if (path.empty()) return 0;
  const std::string shortPath = ShortForm(path);
  uint32_t found = 0;
  for (const auto& entry : SnapshotNames()) {
    std::string image = entry.second;
    // The NT line stores only a file name here; the full path is read from
    // the process where the names agree (the Win9x line stores the path).
    if (ExtractFileName(image).size() == image.size() &&
        (SameFileName(image, path) || SameFileName(image, shortPath))) {
      const std::string full = ProcessImagePath(entry.first);
      if (!full.empty()) image = full;
    }
    if (ImageMatches(path, shortPath, image, byPathOnly)) found = entry.first;
  }
  return found;
}

uint32_t FindPidByModules(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  const PsapiFns& ps = Psapi();
  if (path.empty() || !ps.enumModules || !ps.fileName || !ps.baseName) return 0;
  const std::string shortPath = ShortForm(path);
  const std::vector<DWORD> ids = AllProcessIds();
  for (size_t i = ids.size(); i-- > 0;) {
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
    if (!h) continue;
    HMODULE first = nullptr;
    DWORD need = 0;
    char full[257] = {0}, base[257] = {0};
    if (ps.enumModules(h, &first, sizeof(first), &need) && first) {
      ps.fileName(h, first, full, 256);
      ps.baseName(h, first, base, 256);
    }
    CloseHandle(h);
    if (ImageMatches(path, shortPath, full[0] ? full : base, byPathOnly)) return ids[i];
  }
  return 0;
}

uint32_t FindPidByWindows(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  if (path.empty()) return 0;
  const std::string shortPath = ShortForm(path);
  const std::vector<WindowEntry> list = GetWindowList();
  for (size_t i = list.size(); i-- > 0;) {
    const WindowEntry& w = list[i];
    if (!SameFileName(w.exeName, path) && !SameFileName(w.exeName, shortPath)) continue;
    // Same file name only; the caller who names one file gets only that file.
    if (byPathOnly && !PidMatchesPath(path, shortPath, w.pid)) continue;
    return w.pid;
  }
  return 0;
}

uint32_t FindPidByTaskList(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  if (path.empty()) return 0;
  // From the system folder only: a "tasklist.exe" beside the program is not ours to run.
  char program[MAX_PATH + 16] = {0};
  UINT n = GetSystemDirectoryA(program, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) n = 0;
  else if (program[n - 1] != '\\') program[n++] = '\\';
  memcpy(program + n, "tasklist.exe", sizeof("tasklist.exe"));
  std::string err, out;
  uint32_t code = 0;
  RunConsoleCommand(program, "/FO csv", SW_HIDE, nullptr, nullptr, 1, err, out, code);
  const std::vector<TaskListRow> rows = ParseTaskList(out);
  if (rows.empty()) {
    std::string line = " tasklist gave no rows (exit " + IntToStr(code);
    line += "); window lookup instead";
    DbgPidLn(line);
    return FindPidByWindows(path, byPathOnly);
  }
  const std::string shortPath = byPathOnly ? ShortForm(path) : std::string();
  for (uint32_t pid : TaskListPidsFor(rows, path)) {
    if (!byPathOnly || PidMatchesPath(path, shortPath, pid)) return pid;
  }
  return 0;
}

// ---- Operations ----

bool IsProcessRunning(const std::string& path, bool byPathOnly) {
  return FindPidForAction(CleanProcessPath(path), byPathOnly) != 0;
}

bool WaitForProcessEnd(const std::string& rawPath, uint32_t timeoutMs, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  const int64_t start = MilliClock();
  auto expired = [&]() { return timeoutMs != 0 && MilliClock() - start >= static_cast<int64_t>(timeoutMs); };
  const uint32_t pid = FindPidForAction(path, byPathOnly);
  if (pid == 0) return true;
  KernelHandle h(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!h.ok()) {
    // No handle to wait on: look for the identifier once a second.
    const bool nt = CurrentWinFamily() != WinFamily::Older;
    for (;;) {
      WaitPumping(0, 1000);
      if (nt ? !PidListed(pid) : !IsProcessRunning(path, byPathOnly)) return true;
      if (expired()) return false;
    }
  }
  if (timeoutMs == 0) return WaitObjectPumping(h.get(), INFINITE);
  const int64_t left = static_cast<int64_t>(timeoutMs) - (MilliClock() - start);
  return WaitObjectPumping(h.get(), left > 0 ? static_cast<DWORD>(left) : 0);
}

HWND FindMainWindow(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  uint32_t pid = 0;
  switch (CurrentWinFamily()) {
    case WinFamily::NewerNT: pid = FindPidByTaskList(path, byPathOnly); break;
    case WinFamily::NT: pid = FindPidByModules(path, byPathOnly); break;
    case WinFamily::Older: pid = FindPidBySnapshot(path, byPathOnly); break;
  }
  if (pid == 0) return nullptr;
  TAnalizer a(pid);
  a.Collect();
  return reinterpret_cast<HWND>(a.Best());
}

bool PostProcessMessage(const std::string& path, bool byPathOnly, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND wnd = FindMainWindow(path, byPathOnly);
  DbgWriteLn("Wnd=" + UIntToStr(reinterpret_cast<uintptr_t>(wnd)));
  if (!wnd) return false;
  PostMessageA(wnd, message, wParam, lParam);
  return true;
}

// The values 15 and 255 travel as they always have; receivers ignore them.
bool CloseProcessWindow(const std::string& path, bool byPathOnly) {
  return PostProcessMessage(path, byPathOnly, WM_CLOSE, 15, 255);
}

bool QuitProcessWindow(const std::string& path, bool byPathOnly) {
  return PostProcessMessage(path, byPathOnly, WM_QUIT, 15, 255);
}

bool TerminateProcessByPath(const std::string& rawPath, bool byPathOnly) {
  const std::string path = CleanProcessPath(rawPath);
  const uint32_t pid = FindPidForAction(path, byPathOnly);
  std::string line = "PID=" + UIntToStr(pid);
  line += FileExists(path) ? "\t   Exists=TRUE\t  >" : "\t   Exists=FALSE\t  >";
  line += path;
  line += '<';
  DbgWriteLn(line);
  if (pid == 0) return false;
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!h) return false;
  const bool ok = TerminateProcess(h, 0) != 0;
  CloseHandle(h);
  return ok;
}

void WaitWhileWindowExists(const std::string& className, const std::string& title) {
  // Both empty would name every window: nothing to wait for.
  if (className.empty() && title.empty()) return;
  while (FindWindowA(className.empty() ? nullptr : className.c_str(), title.empty() ? nullptr : title.c_str()))
    YieldX(100);
}
