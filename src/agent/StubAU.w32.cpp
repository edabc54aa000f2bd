// The agent's state, the private messages of its window, the listener, the X_
// copy and the control switches by which other programs steer a running agent.
#include "agent/StubAU.h"
#include "agent/AgentSettings.h"
#include "agent/StubAURules.h"
#include "launcher/StubUtil.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "proc/Process.h"
#include "ui/ProgressView.h"
#include "util/Files.h"
#include "util/Process.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

int32_t AutoUpdateTimerCount = -3;
int32_t ShutDownCountdown = -1;
int32_t ManualCheckState = 0;
bool CheckNowFlag = false;
bool ProbingEnabled = true;
bool InfoOnlyRequest = false;
int32_t AgentStage = 0;

namespace {
HWND g_listener = nullptr;  // wm_LocalMsg: the window that receives the notices
UINT g_listenerMsg = 0;     // wm_LocalMsg: the message number posted to it

std::string OwnFileName() { return Trim(ExtractFileName(OwnExePath())); }

// Takes over the overrides of "/TRANSIENTx="; false when the switch is absent or empty.
bool TakeTransientSwitch() {
  const std::string transient = SwitchValue("/TRANSIENTx=", "");
  if (transient.empty()) return false;
  Overrides.Parse(transient);
  return true;
}

}  // namespace

std::string AgentExeName() { return OwnFileInfo ? Trim(OwnFileInfo->AgentExeName()) : std::string(); }

// ---- Role facts ----

bool X_ExeIsRunning() {
  std::string cls = ".AutoUpdate.X_" + RemoveLastExt(AgentExeName());
  return FindWindowA(cls.c_str(), nullptr) != nullptr;
}

bool ThisIs_Plain_AutoUpdate_Exe() { return ThisIs_AutoUpdateProg && SameText(OwnFileName(), AgentExeName()); }

bool ThisIs_X_AutoUpdate_Exe() { return ThisIs_AutoUpdateProg && SameText(OwnFileName(), "X_" + AgentExeName()); }

void ApplySleepSwitch() {
  const int64_t sleepTicks = SwitchInt("/SleepX=", -1);
  if (sleepTicks >= 0) AutoUpdateTimerCount = int32_t(-sleepTicks);
}

std::string XExePath() {
  const std::string own = OwnExePath();
  return ExtractFilePath(own) + "X_" + ExtractFileName(own);
}

// The payload's AgentInfo names the files; an executable without a payload
// reader gets an empty one, whose files do not exist and read as defaults.
static const TGFileInfo& OwnInfo() {
  static TGFileInfo* none = nullptr;
  if (OwnFileInfo) return *OwnFileInfo;
  if (!none) none = new TGFileInfo(std::string());
  return *none;
}
AgentFiles AgentFilesNow() { return OwnAgentFiles(OwnInfo()); }
TAgentSettings AgentSettingsNow() { return OwnAgentSettings(OwnInfo()); }
TAgentInfoFile AgentInfoNow() { return OwnAgentInfoFile(OwnInfo()); }

// ---- Messages ----

void NotifyListener(WPARAM code, LPARAM value) {
  if (g_listener && g_listenerMsg) PostMessageA(g_listener, g_listenerMsg, code, value);
}

void AgentLocalMsg(HWND mainWnd, HWND listener, UINT message) {
  g_listener = listener;
  g_listenerMsg = message;
  NotifyListener(50, LPARAM(mainWnd));
  NotifyListener(51, 0x465);
}

int32_t HandleAgentMsg(int32_t code, int32_t value) {
  const TAgentSettings settings = AgentSettingsNow();
  switch (code) {
    case 4: return LowHalf(settings.VersionOriginal());
    case 5: return LowHalf(AgentInfoNow().VersionNew());
    case 7: return AgentStage;
    case 8: return LowHalf(settings.ProbeSecondsInterval());
    case 9: return LowHalf(settings.ReAskSecondsInterval());
    case 10: return LowHalf(settings.ProbeSecondsLast());
    case 11: return LowHalf(settings.ReAskSecondsLast());
    case 12: settings.SetProbeSecondsInterval(value); break;
    case 13: settings.SetReAskSecondsInterval(value); break;
    case 14: settings.SetProbeSecondsLast(value); break;
    case 15: settings.SetReAskSecondsLast(value); break;
    case 20: case 21: case 22: case 23: case 24: case 25:
      Overrides.Set(OverrideForAgentMsg(code), value);
      DbgWriteLn(" Overrides=" + Overrides.Text());
      break;
    case 30: ShutDownCountdown = value; break;
    case 31:
      CheckNowFlag = true;
      if (AutoUpdateTimerCount < 1) AutoUpdateTimerCount = 1;
      if (value == 2) ManualCheckState = 2;
      break;
    case 32: InfoOnlyRequest = true; break;
    default: break;
  }
  return 0;
}

// ---- Copies and control switches ----

void CreateAndRun_X_Exe() {
  WriteRunLog("CreateAndRun_X_Exe() --- Start");
  const std::string zz = SwitchValue("/_ZZ=", "");
  DbgPidLn(" CreateAndRun_X_Exe-1 " + zz);
  if (ThisIs_AutoUpdateProg && !(X_ExeIsRunning() && zz != "99") && SameText(OwnFileName(), AgentExeName())) {
    DbgPidLn(" CreateAndRun_X_Exe-2");
    const int64_t wait = SwitchInt("/WAIT=", 0);
    WriteRunLog("Wait " + IntToStr(wait) + " SEC");
    if (wait > 0) WaitPumping(0, DWORD(wait * 1000));
    const std::string xPath = XExePath();
    CopyFileA(OwnExePath().c_str(), xPath.c_str(), FALSE);
    WriteRunLog("Create X_ File ");
    const std::string command = xPath + XCopyExtraArgs(SwitchValue("/TRANSIENT=", ""), SwitchValue("/DELAY=", ""));
    WriteRunLog("WinExec: ", command);
    WinExec(command.c_str(), SW_HIDE);
    if (!OwnParams().empty()) {
      // Give the copy time to make its window before HandleParamOK posts to it.
      const DWORD deadline = GetTickCount() + 3000;
      do {
        WaitPumping(0, 200);
      } while (!IsProcessRunning(xPath, true) && int32_t(GetTickCount() - deadline) <= 0);
    }
  }
  WriteRunLog("CreateAndRun_X_Exe() --- End");
}

bool HandleParamOK(bool xExeWasRunning) {
  WriteRunLog("HandleParamOK() --- Start");
  bool handled = false;
  const std::string target = XExePath();
  const bool targetExists = FileExists(target);

  const int64_t stop = SwitchInt("/STOP=", -1);
  if (stop >= 0 && targetExists) {
    WriteRunLog("PostProcessMessage(wm_ShutDown) to: ", target);
    PostProcessMessage(target, true, wm_ShutDown, WPARAM(stop), 0);
    handled = true;
  }
  const std::string msg = SwitchValue("/WM_MSG=", "");
  if (!msg.empty() && targetExists) {
    int64_t window = 0, number = 0;
    ParseListenerSwitch(msg, window, number);
    WriteRunLog("PostProcessMessage(wm_LocalMsg) to: " + target + " - :" + msg + ":");
    PostProcessMessage(target, true, wm_LocalMsg, WPARAM(window), LPARAM(number));
    handled = true;
  }
  const int64_t test = SwitchInt("/TEST=", -1);
  if (test >= 0 && targetExists) {
    WriteRunLog("PostProcessMessage(wm_AgentMsg) to: " + target + " - AU_PerformUpdateCycle (" + IntToStr(test) +
                ")");
    PostProcessMessage(target, true, wm_AgentMsg, 31, LPARAM(test));
    // A copy started only for this check ends soon after it.
    if (!xExeWasRunning && test > 0) PostProcessMessage(target, true, wm_ShutDown, 2, 0);
    handled = true;
  }
  TakeTransientSwitch();
  WriteRunLog("HandleParamOK() --- End");
  return handled;
}

void ApplyTransientSwitch() {
  if (TakeTransientSwitch()) WriteRunLog("TransientOverrides=", Overrides.Text());
}

void ReStartAutoUpdateExe() {
  WriteRunLog(".. ReStartAutoUpdateExe() - Start");
  if (ShutDownCountdown <= 0) {
    const std::string command =
        RestartCommand(ExtractFilePath(OwnExePath()), AgentExeName(), Overrides.Text());
    WriteRunLog(".. WinExec - ", command);
    // Not WinExec: it waits until the started program is idle for input, and
    // the plain agent is not before its wait has run out, so this copy would
    // still own its window when the new copy looks for one and gives up.
    if (void* process = StartProgram(command, SW_HIDE)) CloseHandle(process);
    WaitPumping(0, 1000);
    WriteRunLog(".. PostMessage(WM_DESTROY)");
    PostMessageA(MainWindow(), WM_DESTROY, 0, 0);
  }
  WriteRunLog(".. ReStartAutoUpdateExe() - End");
}
