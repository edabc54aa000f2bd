// The auto-update agent: its tick, its X_ copy and control switches, and the
// run-time state the main window's private messages read and change.
#pragma once
#include <windows.h>
#include <cstdint>

extern int32_t ShutDownCountdown;  // wm_ShutDown / code 30: quit when it reaches 0; -1 = no limit
extern bool CheckNowFlag;          // code 31: check at the next tick
extern int32_t ManualCheckState;   // code 31 with value 2
extern bool InfoOnlyRequest;       // code 32: next tick only fetches the information file

void AutoUpdateTick(HWND wnd);
void CreateAndRun_X_Exe();
void HandleParamOK(bool xExeWasRunning);
void CheckTestMode(bool atStart);
