// The macro expansion over the system's own values: names of the user and
// the machine, the folder getters, the local clock and GetFullPathNameA.
#include <windows.h>

#include "paths/Macros.h"
#include "paths/RunTimeDir.h"
#include "paths/ShellDir.h"
#include "util/Win64.h"

namespace {

// Maps each MacroValue to its system getter; the switch has a case for all 29 enumerators, so the
// empty return below is reached only for a value outside them.
std::string SystemValue(MacroValue what) {
  switch (what) {
    case MacroValue::LoggedUserName: return GetLoggedUserName();
    case MacroValue::UserName: return GetRegisteredOwner();
    case MacroValue::CompanyName: return GetRegisteredOrganization();
    case MacroValue::ComputerName: return GetComputerNameText();
    case MacroValue::DomainName: return GetCurrentDomainName();
    case MacroValue::WinDir: return GetWinDir();
    case MacroValue::SysDir: return GetSysDir();
    case MacroValue::Sys16Dir: return GetSys16Dir();
    case MacroValue::StartMenuDir: return GetStartMenuDir();
    case MacroValue::ProgramFilesDir: return GetProgramFilesDir();
    case MacroValue::CommonFilesDir: return GetCommonFilesDir();
    case MacroValue::FontDir: return GetFontDir();
    case MacroValue::ExeDir: return GetExeDir();
    case MacroValue::OriginDir: return GetOriginDir();
    case MacroValue::TempDir: return GetTempDir();
    case MacroValue::UserDir: return GetUserDir();
    case MacroValue::UserAppDataDir: return GetUserAppDataDir();
    case MacroValue::UserLocalAppDataDir: return GetUserLocalAppDataDir();
    case MacroValue::MyDocumentsDir: return GetMyDocumentsDir();
    case MacroValue::UserStartMenuDir: return GetUserStartMenuDir();
    case MacroValue::UserStartProgramMenuDir: return GetUserStartProgramMenuDir();
    case MacroValue::UserDesktopDir: return GetUserDesktopDir();
    case MacroValue::DocumentsAndSettingsDir: return GetDocumentsAndSettingsDir();
    case MacroValue::AllUsersDir: return GetAllUsersDir();
    case MacroValue::AllUsersAppDataDir: return GetAllUsersAppDataDir();
    case MacroValue::AllUsersDocumentsDir: return GetAllUsersDocumentsDir();
    case MacroValue::AllUsersStartMenuDir: return GetAllUsersStartMenuDir();
    case MacroValue::AllUsersStartProgramMenuDir: return GetAllUsersStartProgramMenuDir();
    case MacroValue::AllUsersDesktopDir: return GetAllUsersDesktopDir();
  }
  return std::string();
}

// The folder comes back without a trailing backslash; the expander's separator rule adds one where
// the text needs it.
std::string SystemRunTimeDir(int n) { return GetRunTimeDir(n); }

MacroDate SystemDate() {
  MacroDate d;
  d.now = LocalDateTime();
  d.dateSep = LocaleSeparator(LOCALE_SDATE, '/');
  d.timeSep = LocaleSeparator(LOCALE_STIME, ':');
  // The month-name constants are consecutive, so month 3 reads LOCALE_SMONTHNAME1 + 2; a month
  // outside 1 to 12 leaves the name empty.
  if (d.now.month >= 1 && d.now.month <= 12) d.longMonthName = LocaleInfoText(LOCALE_SMONTHNAME1 + d.now.month - 1);
  return d;
}

// The path unchanged when the system cannot build a full path for it.
std::string SystemFullPath(const std::string& path) {
  // A zero-size buffer makes the call return the size needed, terminator included; zero means
  // failure.
  const DWORD need = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::string buf(need + 1, '\0');
  const DWORD n = GetFullPathNameA(path.c_str(), need + 1, &buf[0], nullptr);
  // On success n is the length without the terminator, so n > need means the buffer fell short and
  // the input is returned as is.
  if (n == 0 || n > need) return path;
  // Cuts off the terminator and the spare byte.
  buf.resize(n);
  return buf;
}

}  // namespace

std::string ExpandMacros(const std::string& text) {
  // Built once, in the member order of MacroSources: values, run-time folders, clock, full path,
  // lead-byte test.
  static const MacroSources sources = {SystemValue, SystemRunTimeDir, SystemDate, SystemFullPath, SystemLeadByte};
  return ExpandMacrosWith(text, sources);
}
