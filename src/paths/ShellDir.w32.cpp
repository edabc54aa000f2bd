// Folder getters bound to Win32: system folders, the shell folders bound by
// name at every call, registry folders and the cached origin folder.
#include <windows.h>

#include "paths/ShellDir.h"
#include "util/Files.h"
#include "util/Handles.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/Process.h"
#include "util/Win64.h"

namespace {

// Sized for the Windows and System folder calls, which return the length copied, 0 on failure, or
// the size needed when the buffer is too small.
const UINT kPathBuffer = 261;
// The two shell calls write into a buffer of this size. Its last byte is then forced to zero so
// the text always ends inside it.
const size_t kShellBuffer = 1025;

// Both a failure (0) and a too-small buffer (a needed size of 261 or more) give empty text. For
// example, n = 10 keeps the first 10 bytes, such as "C:\Windows".
std::string FromBuffer(const char* buf, UINT n) { return n > 0 && n < kPathBuffer ? std::string(buf, n) : std::string(); }

std::string RawWinDir() {
  char buf[kPathBuffer] = {0};
  return FromBuffer(buf, GetWindowsDirectoryA(buf, kPathBuffer));
}

std::string RawSysDir() {
  char buf[kPathBuffer] = {0};
  return FromBuffer(buf, GetSystemDirectoryA(buf, kPathBuffer));
}

// A function of a system library, bound by name at every call; lib keeps the
// library loaded while the caller uses the function and frees it afterwards.
// nullptr when either is missing.
template <class Fn>
Fn BindShellFunction(ModuleHandle& lib, const char* library, const char* function) {
  lib.Reset(LoadSystemLibrary(library));
  return BindProc<Fn>(lib.get(), function);
}

// Built once, on the first call. The order must follow the FolderSources fields. The raw folders
// are passed as the system gives them, and the chains apply the backslash rule themselves.
const FolderSources& SystemSources() {
  static const FolderSources sources = {GetShellFolder, GetSpecialFolder, DirExists,     RawWinDir,
                                        RawSysDir,      GetRegisteredOwner, SystemLeadByte};
  return sources;
}

std::string Resolve(ChainFolder f, bool withBackslash) { return ResolveFolder(f, SystemSources(), withBackslash); }

// A folder stored as a registry value; empty when there is none.
std::string RegistryFolder(const char* key, const char* name) { return ReadRegString(key, name, "", false); }

const char kShellFoldersKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersionKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Filled on first use and kept for the life of the process.
std::string g_originExe;  // GetOriginExe
std::string g_originDir;  // GetOriginDir (without trailing backslash)

}  // namespace

// IsDBCSLeadByte tests the byte against the system's ANSI code page.
bool SystemLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

std::string SetTrailingBackslash(const std::string& path, bool withBackslash) {
  return SetTrailingBackslash(path, withBackslash, SystemLeadByte);
}

std::string GetWinDir(bool withBackslash) { return SetTrailingBackslash(RawWinDir(), withBackslash); }
std::string GetSysDir(bool withBackslash) { return SetTrailingBackslash(RawSysDir(), withBackslash); }

std::string GetTempDir(bool withBackslash) { return SetTrailingBackslash(SystemTempPath(), withBackslash); }

// With nameWithoutExt, "C:\App\setup.tmp.exe" gives "setup.tmp".
std::string GetExePath(bool nameWithoutExt) {
  const std::string path = OwnExePath();
  return nameWithoutExt ? RemoveLastExt(ExtractFileName(path)) : path;
}

// ParentFolderOf drops the file name and its backslash, so "C:\App\setup.exe" gives "C:\App", or
// "C:\App\" with withBackslash.
std::string GetExeDir(bool withBackslash) {
  return SetTrailingBackslash(ParentFolderOf(GetExePath(), SystemLeadByte), withBackslash);
}

std::string GetSys16Dir(bool withBackslash) { return Resolve(ChainFolder::Sys16, withBackslash); }

std::string GetFontDir() {
  std::string f = RegistryFolder(kShellFoldersKey, "Fonts");
  // The registry value is used only when that folder exists. Otherwise the result is the Windows
  // folder with exactly one backslash plus "Fonts", such as "C:\Windows\Fonts".
  return DirExists(f) ? f : GetWinDir(true) + "Fonts";
}

// Reads the user's Shell Folders value with no existence check and no fallback, so the result is
// empty when the value is missing.
std::string GetStartMenuDir() {
  return RegistryFolder("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        "Start Menu");
}

std::string GetProgramFilesDir() {
  return RegistryFolder(kCurrentVersionKey, "ProgramFilesDir");
}

std::string GetCommonFilesDir() {
  return RegistryFolder(kCurrentVersionKey, "CommonFilesDir");
}

// The cache test is emptiness, so if both the switch and the executable path are empty, the lookup
// runs again on every call.
std::string GetOriginExe() {
  if (g_originExe.empty()) {
    g_originExe = SwitchValue("/OriginExe", "");
    if (g_originExe.empty()) g_originExe = GetExePath();
  }
  return g_originExe;
}

// The folder is cached without a backslash, and the requested form is applied on each call. Empty
// text from the origin path falls back to the running executable's folder.
std::string GetOriginDir(bool withBackslash) {
  if (g_originDir.empty()) {
    g_originDir = ParentFolderOf(GetOriginExe(), SystemLeadByte);
    if (g_originDir.empty()) g_originDir = GetExeDir();
  }
  return SetTrailingBackslash(g_originDir, withBackslash);
}

std::string GetShellFolder(int csidl) {
  typedef HRESULT(WINAPI * Fn)(HWND, int, HANDLE, DWORD, LPSTR);
  ModuleHandle lib;
  Fn fn = BindShellFunction<Fn>(lib, "SHFolder.dll", "SHGetFolderPathA");
  if (!fn) return std::string();
  char buf[kShellBuffer] = {0};
  // A nonzero HRESULT, S_FALSE included, counts as failure.
  if (fn(nullptr, csidl | 0x8000 /* CSIDL_FLAG_CREATE */, nullptr, 0, buf) != 0) return std::string();
  // The text is copied into the result before lib frees the library on return.
  buf[kShellBuffer - 1] = '\0';
  return buf;
}

std::string GetSpecialFolder(int csidl) {
  typedef BOOL(WINAPI * Fn)(HWND, LPSTR, int, BOOL);
  ModuleHandle lib;
  Fn fn = BindShellFunction<Fn>(lib, "shell32.dll", "SHGetSpecialFolderPathA");
  if (!fn) return std::string();
  char buf[kShellBuffer] = {0};
  // The FALSE argument asks the shell not to create a missing folder, unlike GetShellFolder, which
  // passes the create flag.
  if (!fn(nullptr, buf, csidl, FALSE)) return std::string();
  buf[kShellBuffer - 1] = '\0';
  return buf;
}

// Each getter passes b as withBackslash to its chain. Every chain runs on every call and nothing
// is cached.
std::string GetProfilesDir(bool b) { return Resolve(ChainFolder::Profiles, b); }
std::string GetMyDocumentsDir(bool b) { return Resolve(ChainFolder::MyDocuments, b); }
std::string GetUserDir(bool b) { return Resolve(ChainFolder::User, b); }
std::string GetDocumentsAndSettingsDir(bool b) { return Resolve(ChainFolder::DocumentsAndSettings, b); }
std::string GetAllUsersDir(bool b) { return Resolve(ChainFolder::AllUsers, b); }
std::string GetUserAppDataDir(bool b) { return Resolve(ChainFolder::UserAppData, b); }
std::string GetUserLocalAppDataDir(bool b) { return Resolve(ChainFolder::UserLocalAppData, b); }
std::string GetAllUsersAppDataDir(bool b) { return Resolve(ChainFolder::AllUsersAppData, b); }
std::string GetAllUsersDocumentsDir(bool b) { return Resolve(ChainFolder::AllUsersDocuments, b); }
std::string GetUserStartMenuDir(bool b) { return Resolve(ChainFolder::UserStartMenu, b); }
std::string GetAllUsersStartMenuDir(bool b) { return Resolve(ChainFolder::AllUsersStartMenu, b); }
// The Start-menu program getters map to the UserPrograms and AllUsersPrograms chains.
std::string GetUserStartProgramMenuDir(bool b) { return Resolve(ChainFolder::UserPrograms, b); }
std::string GetAllUsersStartProgramMenuDir(bool b) { return Resolve(ChainFolder::AllUsersPrograms, b); }
std::string GetUserDesktopDir(bool b) { return Resolve(ChainFolder::UserDesktop, b); }
std::string GetAllUsersDesktopDir(bool b) { return Resolve(ChainFolder::AllUsersDesktop, b); }
