// The auto-update agent. Its role facts and the state shared with the main
// window exist so far; the check cycle, the X_ copy and the control switches
// are still to come, so an agent-role executable runs its window and does no
// update work.
#include "agent/StubAU.h"

#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "util/Process.h"
#include "util/Utils.h"

int32_t ShutDownCountdown = -1;
bool CheckNowFlag = false;
int32_t ManualCheckState = 0;
bool InfoOnlyRequest = false;
int64_t AutoUpdateTimerCount = 0;

namespace {

std::string OwnFileName() { return Trim(ExtractFileName(OwnExePath())); }

std::string AgentExeName() { return OwnFileInfo ? Trim(OwnFileInfo->AgentExeName()) : std::string(); }

}  // namespace

bool X_ExeIsRunning() {
  std::string cls = ".AutoUpdate.X_" + RemoveLastExt(AgentExeName());
  return FindWindowA(cls.c_str(), nullptr) != nullptr;
}

bool ThisIs_Plain_AutoUpdate_Exe() { return ThisIs_AutoUpdateProg && SameText(OwnFileName(), AgentExeName()); }

bool ThisIs_X_AutoUpdate_Exe() { return ThisIs_AutoUpdateProg && SameText(OwnFileName(), "X_" + AgentExeName()); }

void ApplySleepSwitch() {
  int64_t sleepTicks = SwitchInt("/SleepX=", -1);
  if (sleepTicks >= 0) AutoUpdateTimerCount = -sleepTicks;
}

int32_t HandleAgentMsg(int32_t code, int32_t value) {
  switch (code) {
    case 30:
      ShutDownCountdown = value;
      break;
    case 31:
      CheckNowFlag = true;
      AutoUpdateTimerCount = AutoUpdateTimerCount > 1 ? AutoUpdateTimerCount : 1;
      if (value == 2) ManualCheckState = 2;
      break;
    case 32:
      InfoOnlyRequest = true;
      break;
    default:
      // The codes that read or change the agent's settings file answer 0
      // until that file is in place.
      break;
  }
  return 0;
}

void AutoUpdateTick(HWND) {}
void CreateAndRun_X_Exe() {}
void HandleParamOK(bool) {}
void CheckTestMode(bool) {}
