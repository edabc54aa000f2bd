// Working folder and temporary-space check, engine start and wait, and the
// disk-prompt setting: the Win32 side of the setup run.
#include <windows.h>

#include "launcher/StubUtil.h"
#include "paths/ShellDir.h"
#include "payload/PackX.h"
#include "ui/ZMsgBox.h"
#include "ui/ZMsgBoxLayout.h"
#include "util/Files.h"
#include "util/Handles.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

// Kept for the process once computed (each set on first use).
std::string g_setupTemp;    // SetupTempFolder: %TEMP%\SETUP_<time word of the exe>
bool g_tempDriveSearched;   // FindTempDrive ran
std::string g_altRoot;      // FindTempDrive: X:\TEMP (or X:\TEMP\TEMP) on a roomier drive
std::string g_altTemp;      // AltTempFolder: g_altRoot + "_" + random number

// The time half of the executable's DOS date-time: the same setup file keeps
// the same working folder name.
uint16_t ExeTimeWord() { return static_cast<uint16_t>(GetFileDosDateTime(GetExePath()) & 0xFFFF); }

// Free space a drive offers for a working folder; 0 when it cannot take a file.
double ProbeDrive(char letter) {
  std::string root(1, letter);
  root += ":\\";
  if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) return 0;
  std::string probe = root + "TEMP";
  if (DirExists(probe)) {  // leave an existing TEMP alone
    probe += "\\TEMP";
    probe += RandomText(10000, 100000);
  }
  ForceDirectories(probe);
  const std::string file = probe + "\\~aa.tmp";
  WriteTextFile(file, "aa", 0, nullptr, false);
  double free = FileExists(file) ? DiskFreeSpace(probe) : 0;
  DeleteTree(probe, true, nullptr);
  return free;
}

}  // namespace

std::string SetupTempFolder() {
  if (g_setupTemp.empty()) {
    g_setupTemp = GetTempDir(true);
    g_setupTemp += "SETUP_";
    g_setupTemp += IntToStr(ExeTimeWord());
    if (DirExists(g_setupTemp)) DeleteTree(g_setupTemp, true, nullptr);
    ForceDirectories(g_setupTemp);
  }
  return g_setupTemp;
}

bool FindTempDrive() {
  if (!g_tempDriveSearched) {
    g_tempDriveSearched = true;
    double free[3];
    for (int i = 0; i < 3; i++) free[i] = ProbeDrive(static_cast<char>('C' + i));
    char sys = UpperCase(GetTempDir(true))[0];
    char kept = ChooseTempDrive(sys, free);
    if (kept != sys) {
      g_altRoot.assign(1, kept);
      g_altRoot += ":\\TEMP";
      if (DirExists(g_altRoot)) g_altRoot += "\\TEMP";
    }
  }
  return !g_altRoot.empty();
}

std::string AltTempFolder() {
  if (g_altTemp.empty() && !g_altRoot.empty()) {
    g_altTemp = g_altRoot;
    g_altTemp += '_';
    g_altTemp += RandomText(10000, 100000);
    if (DirExists(g_altTemp)) DeleteTree(g_altTemp, true, nullptr);
    ForceDirectories(g_altTemp);
  }
  return g_altTemp;
}

void DropAltTempFolder() {
  if (!g_altTemp.empty()) DeleteTree(g_altTemp, false, nullptr);
}

bool EnoughTempSpace(const std::string& folder, const std::string& payloadPath) {
  TGFileInfo info(payloadPath);
  return info.SpaceRequired(folder) < DiskFreeSpace(folder) && DirExists(folder);
}

bool ConfirmTempSpace(const std::string& folder, const TGFileInfo& reader, const std::string& buttons, int charset) {
  const double required = reader.SpaceRequired(folder);
  const double free = DiskFreeSpace(folder);
  std::string text = TempSpaceQuestion(
      reader.AskTemp(), required, free, folder,
      reader.LangString("s2", "Zendra will extract files to your Temp Drive (<DRIVE>)<P>"),
      reader.LangString("s3", "Limited Free Space on your Temp Drive! (<DRIVE>)<P>"),
      reader.LangString("s4", "<P>Estimated space required on your Temp drive is: <T>  <SPACE_REQ> MB<P>"),
      reader.LangString("s5", "Free space available on your Temp drive is: <T>  <SPACE_AVAIL> MB<P>"),
      reader.LangString("s6", "<P>Continue with Setup?<P>"));
  if (text.empty()) return true;
  return AskYesNo(0, text, reader.LangString("Confirm", "Confirm"), buttons, charset, 0);
}

void* StartProgram(const std::string& commandLine, int show) {
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi;
  std::string cmd = commandLine;  // CreateProcessA may write into the buffer
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  KernelHandle thread(pi.hThread);
  return pi.hProcess;
}

void WaitProgram(void* process) {
  // The signalled handle is the truth (an exit code of 259 looks like STILL_ACTIVE);
  // no handle (the start failed) means nothing to wait for.
  if (process) WaitObjectPumping(process, INFINITE);
}

namespace {

HWND g_watchedWindow = nullptr;
volatile bool g_watchedGone = false;

void CALLBACK OnWindowDestroyed(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG, DWORD, DWORD) {
  if (wnd == g_watchedWindow && object == OBJID_WINDOW) g_watchedGone = true;
}

bool g_fixedPauses = true;

}  // namespace

void WaitWhileWindowOfClass(const std::string& className) {
  // Looked for again after every wake: the owner may open another one.
  // The re-check every second only guards against a missed notification.
  for (;;) {
    HWND wnd = FindWindowA(className.c_str(), nullptr);
    if (!wnd) return;
    DWORD pid = 0;
    const DWORD tid = GetWindowThreadProcessId(wnd, &pid);
    g_watchedWindow = wnd;
    g_watchedGone = false;
    HWINEVENTHOOK hook = tid ? SetWinEventHook(EVENT_OBJECT_DESTROY, EVENT_OBJECT_DESTROY, nullptr,
                                               OnWindowDestroyed, pid, tid, WINEVENT_OUTOFCONTEXT)
                             : nullptr;
    KernelHandle owner(pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr);
    if (IsWindow(wnd)) WaitObjectPumping(owner.get(), hook ? 1000 : 100, &g_watchedGone);
    if (hook) UnhookWinEvent(hook);
    g_watchedWindow = nullptr;
  }
}

void SetFixedPauses(bool on) { g_fixedPauses = on; }

void FixedPause(uint32_t ms) {
  if (g_fixedPauses)
    WaitPumping(0, ms);
  else
    PumpMessages();
}

bool ForcePrompt() { return ReadRegString(kSpanDiskKey, "ForcePrompt", "0", false) == "1"; }

std::string ThreadToken() { return "_" + UIntToStr(GetCurrentThreadId()); }

std::string FailureText(const std::string& subject, const char* what) {
  std::string text = subject;
  text += "<P><P>";
  text += what;
  text += LastErrorText();
  return text;
}

void SaveAgentCopy(const std::string& path, const std::string& image, const std::string& dateFrom) {
  WriteTextFile(path, image, GetFileDosDateTime(dateFrom), nullptr, false);
  DbgPidLn(" New AU-Agent: " + path);
}

