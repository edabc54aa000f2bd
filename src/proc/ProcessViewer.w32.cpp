// Enumeration of the top-level windows: the window list with the executable
// of each window's process, and the windows the main-window finder keeps.
#include "proc/ProcessViewer.h"

#include <windows.h>
#include <tlhelp32.h>

#include <map>

#include "util/Win64.h"

namespace {

BOOL CALLBACK AddToList(HWND wnd, LPARAM lp) {
  auto& list = *reinterpret_cast<std::vector<WindowEntry>*>(lp);
  WindowEntry e;
  DWORD pid = 0;
  e.threadId = GetWindowThreadProcessId(wnd, &pid);
  e.pid = pid;
  e.handle = reinterpret_cast<uintptr_t>(wnd);
  e.className = GetWindowClassText(wnd);
  e.title = GetWindowTitleText(wnd);
  e.visible = IsWindowVisible(wnd) != 0;
  list.push_back(e);
  return TRUE;
}

// Executable field of every process snapshot entry, by process identifier.
std::map<uint32_t, std::string> SnapshotNames() {
  std::map<uint32_t, std::string> names;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof(pe);
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) names[pe.th32ProcessID] = pe.szExeFile;
  CloseHandle(snap);
  return names;
}

BOOL CALLBACK KeepIfOwn(HWND wnd, LPARAM lp) {
  auto* a = reinterpret_cast<TAnalizer*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != a->Pid()) return TRUE;
  return a->Keep(reinterpret_cast<uintptr_t>(wnd), reinterpret_cast<uintptr_t>(GetRootOwner(wnd)),
                 GetWindowTextLengthA(wnd) > 0, IsWindowVisible(wnd) != 0)
             ? TRUE
             : FALSE;
}

}  // namespace

std::vector<WindowEntry> GetWindowList() {
  std::vector<WindowEntry> list;
  EnumWindows(AddToList, reinterpret_cast<LPARAM>(&list));
  const std::map<uint32_t, std::string> names = SnapshotNames();
  for (WindowEntry& e : list) {
    auto it = names.find(e.pid);
    if (it != names.end()) e.exeName = it->second;
  }
  return list;
}

void TAnalizer::Collect() {
  if (pid_ != 0) EnumWindows(KeepIfOwn, reinterpret_cast<LPARAM>(this));
}
