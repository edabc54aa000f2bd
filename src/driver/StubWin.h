// The hidden main window, its message loop and timer, and the private messages
// other processes use to talk to a running agent (routed to the agent).
#pragma once
#include <windows.h>

constexpr UINT wm_ShutDown = 0x463;
constexpr UINT wm_LocalMsg = 0x464;
constexpr UINT wm_AgentMsg = 0x465;

// The system reserves ::WinMain for the program entry, hence the namespace.
namespace stub {
void WinMain();  // runs until the work ends
}
bool CloseMainWindow();
void DestroyMainWindow();
void NotifyListener(WPARAM code, LPARAM value);
