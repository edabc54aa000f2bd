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
// The web setup: writes the agent copy of this stub when agentName is given,
// then runs the setup file lying beside the stub or fetched from the web folder.
void RunWebSetup(HWND mainWnd, const std::string& agentName);
// Finds baseLocation\fileName or downloads baseLocation/fileName into a folder
// made for it, checks that it carries this stub's token and runs its engine.
// Returns the error text (empty on success, "!" when the user declined), which
// has been shown to the user already.
std::string FetchAndRunSetupFile(const std::string& workFolder, const std::string& baseLocation,
                                 const std::string& fileName);

bool IsSpanCdLevel1();
bool IsSpanCdLevel2();
void RunSpanCdCopy();
