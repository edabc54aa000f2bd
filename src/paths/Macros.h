// Angle-bracket macros in agent settings ("<WinDir>", "<Date=6>", ...): the
// expansion rules over a table of values that the caller supplies.
#pragma once
#include <string>

#include "paths/ShellDir.h"
#include "util/Utils.h"

// The three installation folders, stored unchanged (empty until set): the
// application, common and auxiliary folders that "<InstallDir>",
// "<InstallCommonDir>" and "<InstallAuxDir>" stand for.
void SetInstallFolders(const std::string& applicationFolder, const std::string& commonFolder,
                       const std::string& auxiliaryFolder);

// Every value behind a macro that does not come from the installation folders.
// Folders come without trailing backslash (the registry folders as stored).
enum class MacroValue {
  LoggedUserName, UserName, CompanyName, ComputerName, DomainName,
  WinDir, SysDir, Sys16Dir, StartMenuDir, ProgramFilesDir, CommonFilesDir, FontDir, ExeDir, OriginDir, TempDir,
  UserDir, UserAppDataDir, UserLocalAppDataDir, MyDocumentsDir, UserStartMenuDir, UserStartProgramMenuDir,
  UserDesktopDir, DocumentsAndSettingsDir, AllUsersDir, AllUsersAppDataDir, AllUsersDocumentsDir,
  AllUsersStartMenuDir, AllUsersStartProgramMenuDir, AllUsersDesktopDir,
};

// Local time now with the locale's pieces that the date macros need.
struct MacroDate {
  DateTime now;
  char dateSep = '/';
  char timeSep = ':';
  std::string longMonthName;  // of now.month
};

// Where the values come from. The Win32 build binds these to the real
// getters; tests bind them to a fixed world. A value is asked for only when
// its macro is about to be replaced. A null member gives empty values (and,
// for fullPath, the text unchanged).
struct MacroSources {
  std::string (*value)(MacroValue what);
  std::string (*runTimeDir)(int n);                     // n = 1 to 8
  MacroDate (*date)();                                  // only when a date macro is expanded
  std::string (*fullPath)(const std::string& path);     // "." and ".." resolved, as GetFullPathNameA
  LeadByteTest isLeadByte;                              // double-byte code page in use
};

// Replaces every known macro by its value and resolves "." and ".." segments
// to a full path. Never fails: unknown macros stay in the text as written.
std::string ExpandMacrosWith(const std::string& text, const MacroSources& sources);
// The same over the system's own values (Win32).
std::string ExpandMacros(const std::string& text);

// ---- The pieces, for tests ----

// The date text for the character after "<Date=" ("#" or "0" to "7"); empty
// for any other character.
std::string DateMacroText(char c, const MacroDate& d);
// Every doubled backslash reduced to one, except a pair that starts the text,
// the second half of a double-byte character, a pair right after the
// enclosing character of a text whose first and last characters are equal,
// and a pair made of the last two characters.
std::string CollapseDoubledBackslashes(const std::string& s, LeadByteTest isLeadByte);
// The full path of a path with "\" or "/" separators relative to a current
// folder (an absolute "C:\..." or "\\server\share\..." path), the way
// GetFullPathNameA builds it: "." and ".." segments resolved (never above the
// root), repeated separators reduced, trailing points and blanks dropped.
std::string FullPathIn(const std::string& path, const std::string& currentDir);
