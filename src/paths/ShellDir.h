// Folder getters: plain system folders, shell and registry folders with their
// fallback chains, and the trailing-backslash rule they all end with.
#pragma once
#include <string>

// ---- Platform-free rules ----

// True for a lead byte of a double-byte character in the code page in use.
using LeadByteTest = bool (*)(unsigned char);

// Removes one trailing backslash from a path longer than two characters
// (unless that byte is the second half of a double-byte character), then
// appends one when asked. An empty path stays empty: a lone "\" would name
// the root of the current drive.
std::string SetTrailingBackslash(const std::string& path, bool withBackslash, LeadByteTest isLeadByte);
// The folder part of a path, without trailing backslash ("C:\Data" -> "C:").
std::string ParentFolderOf(const std::string& path, LeadByteTest isLeadByte);
// The system folder with its last "32" cut out; empty when it has none.
std::string CutLast32(const std::string& sysDir);

// The sources the fallback chains draw on. The Win32 build binds them to the
// shell, the registry and the file system; tests bind them to a fake world.
struct FolderSources {
  std::string (*shellFolder)(int csidl);    // SHGetFolderPathA, creating; empty on failure
  std::string (*specialFolder)(int csidl);  // SHGetSpecialFolderPathA, not creating; empty on failure
  bool (*dirExists)(const std::string& path);
  std::string (*winDir)();
  std::string (*sysDir)();
  std::string (*registeredOwner)();
  LeadByteTest isLeadByte;
};

enum class ChainFolder {
  Profiles, MyDocuments, User, DocumentsAndSettings, AllUsers, UserAppData, UserLocalAppData, AllUsersAppData,
  AllUsersDocuments, UserStartMenu, AllUsersStartMenu, UserPrograms, AllUsersPrograms, UserDesktop,
  AllUsersDesktop, Sys16,
};

// Walks the folder's chain of sources; never fails (the last fallback, or
// empty text, when nothing is found).
std::string ResolveFolder(ChainFolder folder, const FolderSources& src, bool withBackslash);

// ---- Win32 getters ----
// Each returns its folder without trailing backslash, or with exactly one
// when withBackslash is true; none reports an error.

bool SystemLeadByte(unsigned char c);  // a LeadByteTest for the system code page
std::string SetTrailingBackslash(const std::string& path, bool withBackslash);  // system code page
std::string GetWinDir(bool withBackslash = false);
std::string GetSysDir(bool withBackslash = false);
std::string GetTempDir(bool withBackslash = false);
// The running executable's full path, or only its file name without the last
// extension.
std::string GetExePath(bool nameWithoutExt = false);
std::string GetExeDir(bool withBackslash = false);
std::string GetSys16Dir(bool withBackslash = false);

// Registry folders, returned as stored (empty when missing).
std::string GetFontDir();
std::string GetStartMenuDir();
std::string GetProgramFilesDir();
std::string GetCommonFilesDir();

// Where the setup was started from: "/OriginExe=" or the running executable.
std::string GetOriginExe();
std::string GetOriginDir(bool withBackslash = false);

std::string GetShellFolder(int csidl);
std::string GetSpecialFolder(int csidl);
std::string GetProfilesDir(bool withBackslash = false);
std::string GetMyDocumentsDir(bool withBackslash = false);
std::string GetUserDir(bool withBackslash = false);
std::string GetDocumentsAndSettingsDir(bool withBackslash = false);
std::string GetAllUsersDir(bool withBackslash = false);
std::string GetUserAppDataDir(bool withBackslash = false);
std::string GetUserLocalAppDataDir(bool withBackslash = false);
std::string GetAllUsersAppDataDir(bool withBackslash = false);
std::string GetAllUsersDocumentsDir(bool withBackslash = false);
std::string GetUserStartMenuDir(bool withBackslash = false);
std::string GetAllUsersStartMenuDir(bool withBackslash = false);
std::string GetUserStartProgramMenuDir(bool withBackslash = false);
std::string GetAllUsersStartProgramMenuDir(bool withBackslash = false);
std::string GetUserDesktopDir(bool withBackslash = false);
std::string GetAllUsersDesktopDir(bool withBackslash = false);
