// Test program for the folder getters: prints NAME=value and NAME+=value (the
// value asked with a trailing backslash) for every getter.
//   dirprobe all       every getter
//   dirprobe origin    the executable and origin getters (reads "/OriginExe=")
#include <windows.h>

#include <cstdio>
#include <string>

#include "util/CmdLine.h"
#include "util/Process.h"
#include "paths/RunTimeDir.h"
#include "paths/ShellDir.h"

namespace {

// Prints the results of the folder getters as key=value lines on stdout, so a test can compare
// them with the real system folders. Put writes one line, and Both prints a bool-taking getter
// twice, first with false and then with true. main handles one command per run: "all" covers the
// shell, profile and runtime folders, and "origin" covers the executable and origin paths. A
// missing or unknown command returns 2 and prints nothing.
void Put(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }

// The false result goes through Put as "KEY=", then the true result as "KEY+=", so WinDir gives a
// WinDir= line followed by a WinDir+= line.
void Both(const char* key, std::string (*getter)(bool)) {
  Put(key, getter(false));
  std::printf("%s+=%s\n", key, getter(true).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "all") {
    Both("WinDir", GetWinDir);
    Both("SysDir", GetSysDir);
    Both("TempDir", GetTempDir);
    Both("Sys16Dir", GetSys16Dir);
    Both("ProfilesDir", GetProfilesDir);
    Both("MyDocumentsDir", GetMyDocumentsDir);
    Both("UserDir", GetUserDir);
    Both("DocumentsAndSettingsDir", GetDocumentsAndSettingsDir);
    Both("AllUsersDir", GetAllUsersDir);
    Both("UserAppDataDir", GetUserAppDataDir);
    Both("UserLocalAppDataDir", GetUserLocalAppDataDir);
    Both("AllUsersAppDataDir", GetAllUsersAppDataDir);
    Both("AllUsersDocumentsDir", GetAllUsersDocumentsDir);
    Both("UserStartMenuDir", GetUserStartMenuDir);
    Both("AllUsersStartMenuDir", GetAllUsersStartMenuDir);
    Both("UserStartProgramMenuDir", GetUserStartProgramMenuDir);
    Both("AllUsersStartProgramMenuDir", GetAllUsersStartProgramMenuDir);
    Both("UserDesktopDir", GetUserDesktopDir);
    Both("AllUsersDesktopDir", GetAllUsersDesktopDir);
    // These getters take no bool, so each prints only a single KEY= line.
    Put("FontDir", GetFontDir());
    Put("StartMenuDir", GetStartMenuDir());
    Put("ProgramFilesDir", GetProgramFilesDir());
    Put("CommonFilesDir", GetCommonFilesDir());
    Put("ShellAppData", GetShellFolder(0x1A));
    Put("SpecialDesktop", GetSpecialFolder(0x10));
    Put("ShellBogus", GetShellFolder(0x7F));
    Put("SpecialBogus", GetSpecialFolder(0x7F));
    Put("RunTimeDir1", GetRunTimeDir(1));
    Put("RunTimeDir8", GetRunTimeDir(8, true));
    return 0;
  }
  if (cmd == "origin") {
    Put("ExePath", GetExePath());
    Put("ExeName", GetExePath(true));
    Both("ExeDir", GetExeDir);
    Put("OriginExe", GetOriginExe());
    Both("OriginDir", GetOriginDir);
    // GetOriginDir is called here a third time with no argument, after Both's two calls, so the
    // test can check that repeated calls agree.
    Put("OriginDirAgain", GetOriginDir());
    return 0;
  }
  return 2;
}
