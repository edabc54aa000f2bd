// The hidden main window, its message loop and timer, and the private messages
// other processes use to talk to a running agent (routed to the agent).
#pragma once
#include <windows.h>

#include "agent/StubAU.h"  // the private messages wm_ShutDown, wm_LocalMsg, wm_AgentMsg

// The system reserves ::WinMain for the program entry, hence the namespace.
namespace stub {
void WinMain();  // runs until the work ends
}
bool CloseMainWindow();
void DestroyMainWindow();
