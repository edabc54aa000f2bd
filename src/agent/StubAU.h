// The auto-update agent: its role facts and process-wide state, the one-second
// tick and its check cycle, the X_ copy, the control switches and the private
// messages of the main window (the window only routes them here).
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

// The private messages of the agent's main window (numbers fixed: other
// programs and older agents send them).
constexpr UINT wm_ShutDown = 0x463;  // wParam: ticks until the agent quits
constexpr UINT wm_LocalMsg = 0x464;  // wParam: listener window, lParam: its message number
constexpr UINT wm_AgentMsg = 0x465;  // wParam: request code, lParam: value

// Role facts of the running executable (from the own payload and file name).
bool X_ExeIsRunning();
bool ThisIs_Plain_AutoUpdate_Exe();
bool ThisIs_X_AutoUpdate_Exe();

// ---- Agent state: set and read on the window's thread only ----
extern int32_t AutoUpdateTimerCount;  // ticks counted up, -3 at start (ApplySleepSwitch); looks at the schedule once > 0
extern int32_t ShutDownCountdown;     // wm_ShutDown / code 30: ticks left before quitting; -1 = no limit
extern int32_t ManualCheckState;      // 0 none; 2 requested (code 31, value 2); 1 runs on this tick
extern bool CheckNowFlag;             // code 31: the next look checks
extern bool ProbingEnabled;           // tick: cleared after a one-time check (interval 0)
extern bool InfoOnlyRequest;          // code 32: the next tick only fetches the information file
extern int32_t AgentStage;            // 0 idle, 1 checking, 2 downloading, 3 installing (code 7)

// Download kinds of DownloadFileAU.
enum AUKind { AU_INFO = 1, AU_UPDATE = 2, AU_INFORM = 3 };

// "/SleepX=N" (N >= 0) delays the first look: the counter starts at -N.
void ApplySleepSwitch();

// ---- The main window's private messages (the driver routes them here) ----
void AgentLocalMsg(HWND mainWnd, HWND listener, UINT message);  // wm_LocalMsg
// wm_AgentMsg (wm_ShutDown arrives as code 30); the answer to send back.
int32_t HandleAgentMsg(int32_t code, int32_t value);
// Posts the listener's message (wParam code, lParam value) when a listener
// window and message number are both set; a failed post is ignored.
void NotifyListener(WPARAM code, LPARAM value);

// ---- Check cycle ----
void AutoUpdateTick(HWND wnd);
void PerformShot();
// True when the code is 6 ("OK"); code and text are always set.
bool GetOkToPerformAU(bool infoOk, int& code, std::string& text);
void JustDownloadInfoFile();

// ---- Test mode and downloads ----
bool CheckTestMode(bool force);
std::string TestModeFolder();  // the test folder read by the last CheckTestMode
// True when the file was fetched (and, for UPDATE and INFORM, its token and
// the SHA-256 the information file names matched).
bool DownloadFileAU(const std::string& folder, const std::string& fileName, AUKind kind, std::string& errorText);
bool AgentTokenMatches(const std::string& localPath, AUKind kind);
// True when the information file names no SHA-256 for this kind of file, or
// names the one of the file at localPath.
bool AgentHashMatches(const std::string& localPath, AUKind kind);
class TAgentSettings;
// An error (or else attention) box with the caption, buttons and character
// set of the agent settings file.
void AgentMsgBox(const TAgentSettings& settings, bool error, uintptr_t owner, const std::string& text);

// ---- Copies and control switches ----
void CreateAndRun_X_Exe();
bool HandleParamOK(bool xExeWasRunning);  // true when /STOP=, /WM_MSG= or /TEST= was acted on
void ReStartAutoUpdateExe();
// The X_ agent takes over the overrides handed on by /TRANSIENTx=.
void ApplyTransientSwitch();

// ---- Files of the running agent ----
std::string XExePath();  // own folder + "X_" + own file name
std::string AgentExeName();  // the plain agent's file name (AgentInfo item 2); empty without a payload
class TAgentSettings;
class TAgentInfoFile;
struct AgentFiles;
AgentFiles AgentFilesNow();
TAgentSettings AgentSettingsNow();  // the agent settings file beside the executable
TAgentInfoFile AgentInfoNow();      // the information file, read through the overrides
