// The setup role: the run from the first timer tick to the end (extract,
// start the installer engine, wait, clean up) and the CD-span relaunch.
#pragma once
#include <windows.h>

#include <string>

// Timer handler of the main window in setup role; runs once.
void SetupMain(HWND mainWnd);
// Extracts payloadPath into folder and runs its engine; true when the engine
// reported completion (deleted the completion atom).
bool ExtractAndRunEngine(const std::string& folder, const std::string& payloadPath, const std::string& agentName,
                         const std::string& params, bool foregroundOp);
// Internet download of the setup file; until it is built a web setup ends without work.
void RunWebSetup(HWND mainWnd, const std::string& agentName);

bool IsSpanCdLevel1();
bool IsSpanCdLevel2();
void RunSpanCdCopy();
