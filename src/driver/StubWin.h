// The hidden main window, its message loop, timer, progress display and the
// private messages other processes use to talk to a running agent.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

constexpr UINT wm_ShutDown = 0x463;
constexpr UINT wm_LocalMsg = 0x464;
constexpr UINT wm_AgentMsg = 0x465;

// The system reserves ::WinMain for the program entry, hence the namespace.
namespace stub {
void WinMain();  // runs until the work ends
}
bool CloseMainWindow();
void DestroyMainWindow();
void ShowProgress(int kind, int low, int high, int position, int step, const std::string& text);
void SetStatusText(const std::string& text, const std::string& faceName, int size, int charset);
void ShowActivityBar();
HWND MainWindow();
