// The auto-update agent. Only the state shared with the main window exists so
// far; the check cycle, the X_ copy and the control switches are still to come,
// so an agent-role executable runs its window and does no update work.
#include "agent/StubAU.h"

int32_t ShutDownCountdown = -1;
bool CheckNowFlag = false;
int32_t ManualCheckState = 0;
bool InfoOnlyRequest = false;

void AutoUpdateTick(HWND) {}
void CreateAndRun_X_Exe() {}
void HandleParamOK(bool) {}
void CheckTestMode(bool) {}
