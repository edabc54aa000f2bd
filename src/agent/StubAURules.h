// Platform-free rules of the agent's control side: the switches handed to the
// X_ copy, the listener switch, test mode, the texts the agent builds for the
// user, and the inform-file split.
#pragma once
#include <cstdint>
#include <string>

// What the plain agent appends to the X_ copy's command line: " /TRANSIENTx="
// + transient, or " /SleepX=" + delay, which wins when both are given.
std::string XCopyExtraArgs(const std::string& transient, const std::string& delay);

// "/WM_MSG=" text "window:number"; each part 0 when it is not a number.
void ParseListenerSwitch(const std::string& msg, int64_t& window, int64_t& number);

// Test mode holds only on the day it was switched on for: TestMode "1" and the
// date text equal to today's (as DateTextDMY writes it, letter case included).
bool TestModeOn(const std::string& testMode, const std::string& testModeDate, const std::string& today);

// A folder or source that names a drive ("C:...") or network path ("\\...").
bool IsFilePathSource(const std::string& source);

// The attention text after a failed update or inform download: s3 when the
// user aborted, else s4 (file path) or s5 (HTTP) followed by the source.
std::string DownloadFailureText(bool aborted, const std::string& source, const std::string& s3,
                                const std::string& s4, const std::string& s5);

// The check notice: s22 + s23 + s24 (+ the test-mode line), s23 left out when
// the folder is a drive path, PROG_NAME replaced by the program name.
std::string CheckNoticeText(const std::string& s22, const std::string& s23, const std::string& s24,
                            const std::string& folder, bool testMode, const std::string& programName);

// The command the X_ agent starts after an update: the new plain agent, which
// waits for this copy to end before it makes a fresh one.
std::string RestartCommand(const std::string& agentFolder, const std::string& agentExe,
                           const std::string& transientOverrides);

// The manual check's explanation when nothing was performed (see PerformShot):
// 1 no connection (error box with s2 and the reason), 2 the download error
// text (error box), 3 s21 (attention box).
int ManualCheckReason(bool testMode, bool connected, const std::string& downloadError);

// The SHA-256 the information file asks for against the digest of the fetched
// file (32 bytes): 64 hex digits in any letter case, blanks around them
// ignored. Anything else never matches, so a damaged key refuses the file
// instead of letting it through unchecked.
bool Sha256TextMatches(const std::string& expectedHex, const std::string& digest);
