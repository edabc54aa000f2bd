// Enumeration of the top-level windows: the window list with the executable
// of each window's process, and the windows the main-window finder keeps.
#include "proc/ProcessViewer.h"

#include <windows.h>
#include <tlhelp32.h>

#include <utility>

#include "util/Win64.h"

namespace {

BOOL CALLBACK AddToList(HWND wnd, LPARAM lp) {
  auto& list = *reinterpret_cast<std::vector<WindowEntry>*>(lp);
  // Filled where it stays: no copy of its three texts.
  list.emplace_back();
  WindowEntry& e = list.back();
  DWORD pid = 0;
  e.threadId = GetWindowThreadProcessId(wnd, &pid);
  e.pid = pid;
  e.handle = reinterpret_cast<uintptr_t>(wnd);
  e.className = GetWindowClassText(wnd);
  e.title = GetWindowTitleText(wnd);
  e.visible = IsWindowVisible(wnd) != 0;
  return TRUE;
}

}  // namespace

PidNames SnapshotNames() {
  PidNames names;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof(pe);
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    names.emplace_back(pe.th32ProcessID, pe.szExeFile);
  CloseHandle(snap);
  return names;
}

namespace {

// The last entry of a process identifier, as a map filled in order keeps it.
const std::string* NameOf(const PidNames& names, uint32_t pid) {
  for (size_t i = names.size(); i-- > 0;)
    if (names[i].first == pid) return &names[i].second;
  return nullptr;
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
  const PidNames names = SnapshotNames();
  for (WindowEntry& e : list) {
    if (const std::string* name = NameOf(names, e.pid)) e.exeName = *name;
  }
  return list;
}

void TAnalizer::Collect() {
  if (pid_ != 0) EnumWindows(KeepIfOwn, reinterpret_cast<LPARAM>(this));
}
