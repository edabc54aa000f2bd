// Finding a running program by its executable path, its main window, and the
// operations built on them: running test, wait for its end, post, close, quit,
// terminate. Which lookup an operation uses follows the Windows family.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

// The family that decides the lookup: Win9x line, NT below 6.2, NT 6.2 and later.
enum class WinFamily { Older, NT, NewerNT };
WinFamily CurrentWinFamily();

// ---- The four lookups: path -> process identifier, 0 when not found ----
// A lookup never shows a message; a process it cannot open does not match.
// byPathOnly: the process must be the file the path names, never merely one of
// the same file name; a process whose image path cannot be read then never matches.
// ToolHelp snapshot (the older family's lookup); the last matching entry wins.
uint32_t FindPidBySnapshot(const std::string& path, bool byPathOnly);
// First module of every process (PSAPI); the highest listed identifier wins.
uint32_t FindPidByModules(const std::string& path, bool byPathOnly);
// Processes that own a top-level window, compared by file name (and by image
// path when byPathOnly); a process without any top-level window is not found.
uint32_t FindPidByWindows(const std::string& path, bool byPathOnly);
// Rows of "tasklist.exe /FO csv"; when it gives no rows (missing, failing or
// printing nothing) the window lookup answers instead.
uint32_t FindPidByTaskList(const std::string& path, bool byPathOnly);

// Full image path of a running process; empty when it cannot be read.
std::string ProcessImagePath(uint32_t pid);

// ---- Operations (every path is cleaned: blanks and enclosing quotes go) ----
// IsProcessRunning, WaitForProcessEnd and TerminateProcessByPath find the
// process through the window lookup on the NT family (so a program without
// any top-level window counts as not running there) and through the snapshot
// on the older family; FindMainWindow through the module lookup, on NT 6.2
// and later through the tasklist rows.
bool IsProcessRunning(const std::string& path, bool byPathOnly = false);
// Waits on the process itself: returns as soon as it has ended, or after
// timeoutMs (0: no limit), dispatching window messages meanwhile. True when
// the process is no longer running (at once when none was found).
bool WaitForProcessEnd(const std::string& path, uint32_t timeoutMs, bool byPathOnly = false);
HWND FindMainWindow(const std::string& path, bool byPathOnly);
// True when a main window was found (the message is then posted to it).
bool PostProcessMessage(const std::string& path, bool byPathOnly, UINT message, WPARAM wParam, LPARAM lParam);
bool CloseProcessWindow(const std::string& path, bool byPathOnly);  // WM_CLOSE
bool QuitProcessWindow(const std::string& path, bool byPathOnly);   // WM_QUIT to the window
// True when the termination call succeeded.
bool TerminateProcessByPath(const std::string& path, bool byPathOnly);
// Returns when no window of that class and title exists (an empty text matches any).
void WaitWhileWindowExists(const std::string& className, const std::string& title);
