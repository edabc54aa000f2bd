// The setup role: the run from the first timer tick to the end (extract,
// start the installer engine, wait, clean up), the web setup and the CD-span relaunch.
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
// The web setup: writes the agent copy of this stub when agentName is given,
// then runs the setup file lying beside the stub or fetched from the web
// folder. Returns the engine's exit code, 0 when no engine ran.
int32_t RunWebSetup(HWND mainWnd, const std::string& agentName);
// Finds baseLocation\fileName or downloads baseLocation/fileName into a folder
// made for it, checks that it carries this stub's token and runs its engine.
// Returns the error text (empty on success, "!" when the user declined), which
// has been shown to the user already. engineExitCode as for ExtractAndRunEngine.
std::string FetchAndRunSetupFile(const std::string& workFolder, const std::string& baseLocation,
                                 const std::string& fileName, int32_t* engineExitCode = nullptr);

bool IsSpanCdLevel1();
bool IsSpanCdLevel2();
void RunSpanCdCopy();
