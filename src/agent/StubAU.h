// The auto-update agent: its role facts, its tick, its X_ copy and control
// switches, and the run-time state that the main window's private messages
// read and change (the window only routes them here).
#pragma once
#include <windows.h>
#include <cstdint>

extern int32_t ShutDownCountdown;     // wm_ShutDown / code 30: quit when it reaches 0; -1 = no limit
extern bool CheckNowFlag;             // code 31: check at the next tick
extern int32_t ManualCheckState;      // code 31 with value 2
extern bool InfoOnlyRequest;          // code 32: next tick only fetches the information file
extern int64_t AutoUpdateTimerCount;  // tick counter; ApplySleepSwitch and code 31 set it

// Role facts of the running executable (from the own payload and file name).
bool X_ExeIsRunning();
bool ThisIs_Plain_AutoUpdate_Exe();
bool ThisIs_X_AutoUpdate_Exe();

// "/SleepX=N" (N >= 0) delays the first check: the counter starts at -N.
void ApplySleepSwitch();
// A wm_AgentMsg request (wm_ShutDown arrives as code 30); the answer to send back.
int32_t HandleAgentMsg(int32_t code, int32_t value);

void AutoUpdateTick(HWND wnd);
void CreateAndRun_X_Exe();
void HandleParamOK(bool xExeWasRunning);
void CheckTestMode(bool atStart);
