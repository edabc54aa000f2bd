// The setup role: the run from the first timer tick to the end (extract,
// start the installer engine, wait, clean up) and the CD-span relaunch.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Timer handler of the main window in setup role; runs once. Returns the
// process exit code: the engine's exit code, 0 when no engine ran.
int32_t SetupMain(HWND mainWnd);
// Extracts payloadPath into folder and runs its engine; true when the engine
// reported completion (deleted the completion atom). engineExitCode, when
// given, receives the engine's exit code (left alone when no engine ran).
bool ExtractAndRunEngine(const std::string& folder, const std::string& payloadPath, const std::string& agentName,
                         const std::string& params, bool foregroundOp, int32_t* engineExitCode = nullptr);
// Internet download of the setup file; until it is built a web setup ends without work.
void RunWebSetup(HWND mainWnd, const std::string& agentName);

bool IsSpanCdLevel1();
bool IsSpanCdLevel2();
void RunSpanCdCopy();
