// Macro expansion rules: the date macro, name and folder macros in their fixed
// order, the separator rule, the backslash clean-up and dot-segment resolution.
#include "paths/Macros.h"

#include <cstring>
#include <vector>

namespace {

// Set by SetInstallFolders (the agent, from its [Directories] section); read by
// the "<InstallDir>" family of macros.
// One array: a single clean-up at exit for the three.
std::string g_installFolders[3];  // application, common, auxiliary

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

size_t FindCI(const std::string& text, const char* macro) {
  const int at = PosCI(macro, text);
  return at == 0 ? std::string::npos : static_cast<size_t>(at - 1);
}

// Whether a folder macro whose first occurrence ends just before `after`
// gets a backslash behind its value.
bool TakesSeparator(const std::string& text, size_t after) {
  if (after >= text.size()) return false;
  const char c = text[after];
  if (IsBlank(c)) return false;
  // The closing quote of a quoted path (or the delimiter of a list).
  if (c == text.front() && c == text.back() && c != '<' && !IsAsciiLetter(c)) return false;
  return true;
}

std::string Two(int v) { return ZeroPad(v, 2); }
std::string Four(int v) { return ZeroPad(v, 4); }

class Expander {
 public:
  explicit Expander(const MacroSources& s) : s_(s) {}

  std::string Run(const std::string& input) {
    std::string t = input;
    if (t.find('<') != std::string::npos) {
      ExpandDate(t);
      ExpandNames(t);
      const std::string checkpoint = t;
      ExpandFolders(t, checkpoint);
      if (t != checkpoint) t = CollapseDoubledBackslashes(t, s_.isLeadByte);
    }
    return ResolveDots(t);
  }

 private:
  std::string Value(MacroValue v) const { return s_.value ? s_.value(v) : std::string(); }

  // Only the first "<Date=" is looked at, and only when a ">" follows it.
  void ExpandDate(std::string& t) const {
    const size_t at = FindCI(t, "<Date=");
    if (at == std::string::npos) return;
    const size_t body = at + 6;
    if (t.find('>', body) == std::string::npos) return;
    const char c = t[body];  // a ">" follows, so there is a character here
    if (c != '#' && (c < '0' || c > '7')) return;
    const MacroDate d = s_.date ? s_.date() : MacroDate();
    // The character after c goes with it, whatever it is (normally ">").
    const size_t rest = body + 2 < t.size() ? body + 2 : t.size();
    t.replace(at, rest - at, DateMacroText(c, d));
  }

  // The engine's own values are unknown here: their macros become "0" or nothing.
  void ExpandNames(std::string& t) const {
#define SYS(v) kSystem, static_cast<unsigned char>(MacroValue::v)
    static const FolderMacro kNames[] = {
        {"<LoggedUserName>", SYS(LoggedUserName), 0, false},
        {"<UserName>", SYS(UserName), 0, false},
        {"<CompanyName>", SYS(CompanyName), 0, false},
        {"<ComputerName>", SYS(ComputerName), 0, false},
        {"<CurrentDomainName>", SYS(DomainName), 0, false},
        {"<LastExecutableExitCode>", kZero, 0, 0, false},
        {"<ReqFreeDiskSpaceMB>", kZero, 0, 0, false},
        {"<EnteredUserName>", kNoValue, 0, 0, false},
        {"<EnteredCompanyName>", kNoValue, 0, 0, false},
        {"<EnteredSerialNum>", kNoValue, 0, 0, false},
        {"<EnteredStartProgramMenu>", kNoValue, 0, 0, false},
        {"<VendorCompanyName>", kNoValue, 0, 0, false},
        {"<ProjectName>", kNoValue, 0, 0, false},
        {"<ProgramDescriptiveName>", kNoValue, 0, 0, false},
        {"<ProgramVersion>", kNoValue, 0, 0, false},
        {"<SelectedLanguage>", kNoValue, 0, 0, false},
    };
#undef SYS
    for (const FolderMacro& f : kNames) Folder(t, f);
  }

  // Where the value of a macro comes from.
  enum Source : unsigned char { kNoValue, kZero, kApplication, kCommon, kAuxiliary, kRunTimeDir, kSystem };
  struct FolderMacro {
    const char* macro;
    Source source;
    unsigned char arg;   // the MacroValue of kSystem, the n of kRunTimeDir
    unsigned char head;  // only the first characters of the value (drives, disks); 0 for all
    bool separatorRule;
  };

  std::string FolderValue(const FolderMacro& f) const {
    std::string v;
    switch (f.source) {
      case kNoValue: break;
      case kZero: v = "0"; break;
      case kApplication:
      case kCommon:
      case kAuxiliary: v = g_installFolders[f.source - kApplication]; break;
      case kRunTimeDir: if (s_.runTimeDir) v = s_.runTimeDir(f.arg); break;
      case kSystem: v = Value(static_cast<MacroValue>(f.arg)); break;
    }
    if (f.head && f.head < v.size()) v.resize(f.head);
    return v;
  }

  // Replaces one macro; the value is looked up only when the macro is
  // present, and the separator is decided from its first occurrence.
  void Folder(std::string& t, const FolderMacro& f) const {
    const size_t at = FindCI(t, f.macro);
    if (at == std::string::npos) return;
    std::string inserted = FolderValue(f);
    if (f.separatorRule && TakesSeparator(t, at + std::strlen(f.macro))) inserted += '\\';
    t = ReplaceAll(t, f.macro, inserted, true);
  }

  void ExpandFolders(std::string& t, const std::string& checkpoint) const {
#define SYS(v) kSystem, static_cast<unsigned char>(MacroValue::v)
    static const FolderMacro kOldNames[] = {
        {"<UnInstallExePath>", kNoValue, 0, 0, false},
        {"<RunTimeDir_1>", kRunTimeDir, 1, 0, true},
        {"<RunTimeDir_2>", kRunTimeDir, 2, 0, true},
        {"<RunTimeDir_3>", kRunTimeDir, 3, 0, true},
        {"<RunTimeDir_4>", kRunTimeDir, 4, 0, true},
        {"<RunTimeDir_5>", kRunTimeDir, 5, 0, true},
        {"<RunTimeDir_6>", kRunTimeDir, 6, 0, true},
        {"<RunTimeDir_7>", kRunTimeDir, 7, 0, true},
        {"<RunTimeDir_8>", kRunTimeDir, 8, 0, true},
        {"<Application Folder>", kApplication, 0, 0, true},
        {"<Common Folder>", kCommon, 0, 0, true},
        {"<Auxiliary Folder>", kAuxiliary, 0, 0, true},
        {"<Windows Directory>", SYS(WinDir), 0, true},
        {"<System Directory>", SYS(SysDir), 0, true},
        {"<System16 Directory>", SYS(Sys16Dir), 0, true},
    };
    static const FolderMacro kInstallNames[] = {
        {"<InstallDir>", kNoValue, 0, 0, false},
        {"<InstallCommonDir>", kNoValue, 0, 0, false},
        {"<InstallAuxDir>", kNoValue, 0, 0, false},
    };
    static const FolderMacro kNewNames[] = {
        {"<AbsoluteDir>", kNoValue, 0, 0, false},
        {"<InstallDir>", kApplication, 0, 0, true},
        {"<InstallCommonDir>", kCommon, 0, 0, true},
        {"<InstallAuxDir>", kAuxiliary, 0, 0, true},
        {"<AbsoluteDir>", kNoValue, 0, 0, false},  // it may have come in with a folder value
        {"<WinDir>", SYS(WinDir), 0, true},
        {"<WinSysDir>", SYS(SysDir), 0, true},
        {"<WinSys32Dir>", SYS(SysDir), 0, true},
        {"<WinSys16Dir>", SYS(Sys16Dir), 0, true},
        // Drives ("C:\") and disks ("C:"): the first characters of a folder.
        {"<InstallDrive>", kApplication, 0, 3, false},
        {"<WinDrive>", SYS(WinDir), 3, false},
        {"<WinSysDrive>", SYS(SysDir), 3, false},
        {"<OriginDrive>", SYS(OriginDir), 3, false},
        {"<InstallDisk>", kApplication, 0, 2, false},
        {"<WinDisk>", SYS(WinDir), 2, false},
        {"<WinSysDisk>", SYS(SysDir), 2, false},
        {"<OriginDisk>", SYS(OriginDir), 2, false},
        {"<StartMenuDir>", SYS(StartMenuDir), 0, true},
        {"<ProgramFilesDir>", SYS(ProgramFilesDir), 0, true},
        {"<CommonFilesDir>", SYS(CommonFilesDir), 0, true},
        {"<FontDir>", SYS(FontDir), 0, true},
        {"<SrcDir>", SYS(ExeDir), 0, true},
        {"<OriginDir>", SYS(OriginDir), 0, true},
        {"<TempDir>", SYS(TempDir), 0, true},
        {"<ServiceDir>", SYS(ExeDir), 0, true},
        {"<UserDir>", SYS(UserDir), 0, true},
        {"<UserAppDataDir>", SYS(UserAppDataDir), 0, true},
        {"<UserLocalAppDataDir>", SYS(UserLocalAppDataDir), 0, true},
        {"<MyDocumentsDir>", SYS(MyDocumentsDir), 0, true},
        {"<UserStartMenuDir>", SYS(UserStartMenuDir), 0, true},
        {"<UserStartProgramMenuDir>", SYS(UserStartProgramMenuDir), 0, true},
        {"<UserDesktopDir>", SYS(UserDesktopDir), 0, true},
        {"<DocumentsAndSettingsDir>", SYS(DocumentsAndSettingsDir), 0, true},
        {"<AllUsersDir>", SYS(AllUsersDir), 0, true},
        {"<AllUsersAppDataDir>", SYS(AllUsersAppDataDir), 0, true},
        {"<AllUsersDocumentsDir>", SYS(AllUsersDocumentsDir), 0, true},
        {"<AllUsersStartMenuDir>", SYS(AllUsersStartMenuDir), 0, true},
        {"<AllUsersStartProgramMenuDir>", SYS(AllUsersStartProgramMenuDir), 0, true},
        {"<AllUsersDesktopDir>", SYS(AllUsersDesktopDir), 0, true},
    };
#undef SYS
    for (const FolderMacro& f : kOldNames) Folder(t, f);
    // The old folder names above stand for whole paths: an installation
    // folder macro written behind one of them is dropped.
    for (const FolderMacro& f : kInstallNames)
      if (t != checkpoint) Folder(t, f);
    for (const FolderMacro& f : kNewNames) Folder(t, f);
  }

  static bool HasDotSegment(const std::string& t) {
    return t.find("\\..") != std::string::npos || t.find("..\\") != std::string::npos;
  }

  std::string FullPath(const std::string& p) const { return s_.fullPath ? s_.fullPath(p) : p; }

  // A delimited list ("|a|b|" or ",a,b,") has each such item resolved on its own.
  std::string ResolveDots(const std::string& t) const {
    if (!HasDotSegment(t)) return t;
    const char d = t.front();
    if ((d != ',' && d != '|') || t.back() != d) return FullPath(t);
    std::string out(1, d);
    size_t start = 1;
    while (start < t.size()) {
      const size_t end = t.find(d, start);  // the text ends with d, so one is found
      const std::string item = t.substr(start, end - start);
      if (HasDotSegment(item))
        out += FullPath(item);
      else
        out += item;
      out += d;
      start = end + 1;
    }
    return out;
  }

  const MacroSources& s_;
};

// "C:" of "C:\..." or "\\server\share" of a network path; empty otherwise.
std::string RootOf(const std::string& p) {
  if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == ':') return p.substr(0, 2);
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    const size_t server = p.find('\\', 2);
    if (server == std::string::npos) return p;
    const size_t share = p.find('\\', server + 1);
    return share == std::string::npos ? p : p.substr(0, share);
  }
  return std::string();
}

}  // namespace

void SetInstallFolders(const std::string& applicationFolder, const std::string& commonFolder,
                       const std::string& auxiliaryFolder) {
  g_installFolders[0] = applicationFolder;
  g_installFolders[1] = commonFolder;
  g_installFolders[2] = auxiliaryFolder;
}

std::string ExpandMacrosWith(const std::string& text, const MacroSources& sources) {
  return Expander(sources).Run(text);
}

std::string DateMacroText(char c, const MacroDate& d) {
  const DateTime& n = d.now;
  if (c == '0') {
    // Whole days between 1 January 2000 and now, either way round.
    const int64_t days = DaysFromCivil(n.year, n.month, n.day) - DaysFromCivil(2000, 1, 1);
    const int secs = n.hour * 3600 + n.minute * 60 + n.second;  // a clock's time of day
    if (days >= 0) return IntToStr(days + secs / 86400);
    return IntToStr(-days - (secs > 0 ? 1 : 0));
  }
  // Y year, y its last two digits, m month, d day, L month name, H M S the
  // clock; "/" and ":" are the locale's separators.
  static const char* const kLayouts[] = {"d/L/Y", "d-m-y", "m-d-y", "y-m-d", "d-m-Y", "m-d-Y", "Y-m-d",
                                         "Y-m-d H:M:S"};
  const int which = c == '#' ? 0 : c >= '1' && c <= '7' ? c - '0' : -1;
  std::string out;
  if (which < 0) return out;
  for (const char* p = kLayouts[which]; *p; ++p) {
    switch (*p) {
      case 'Y': out += Four(n.year); break;
      case 'y': out += Two(n.year % 100); break;
      case 'm': out += Two(n.month); break;
      case 'd': out += Two(n.day); break;
      case 'L': out += d.longMonthName; break;
      case 'H': out += Two(n.hour); break;
      case 'M': out += Two(n.minute); break;
      case 'S': out += Two(n.second); break;
      case '/': out += d.dateSep; break;
      case ':': out += d.timeSep; break;
      default: out += *p;
    }
  }
  return out;
}

std::string CollapseDoubledBackslashes(const std::string& s, LeadByteTest isLeadByte) {
  const size_t n = s.size();
  if (n <= 2) return s;
  // Second halves of double-byte characters, found by walking from the start.
  std::vector<bool> trail(n, false);
  for (size_t i = 0; i < n; ++i)
    if (isLeadByte && isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < n) trail[++i] = true;
  const bool enclosed = s.front() == s.back();
  // Removing a backslash only moves what lies behind it, and a pair stays a
  // pair after the removal of its right neighbour, so every decision can be
  // taken on the original positions. The first character is never removed,
  // so a leading "\\" survives; the last two form a pair that is not looked
  // at, unless they are also the two after the first character.
  std::vector<bool> drop(n, false);
  for (size_t i = 1; i + 1 < n; ++i) {
    if (i > 1 && i + 2 >= n) break;
    if (s[i] != '\\' || s[i + 1] != '\\' || trail[i]) continue;
    // "\\server" right after an opening or separating quote (a text that
    // starts with three backslashes is a network path, not an enclosed one).
    if (enclosed && s[i - 1] == s.front() && !(i == 1 && s.front() == '\\')) continue;
    drop[i] = true;
  }
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (!drop[i]) out += s[i];
  return out;
}

std::string FullPathIn(const std::string& path, const std::string& currentDir) {
  const std::string p = ReplaceChar(path, '/', '\\');
  const std::string cur = ReplaceChar(currentDir, '/', '\\');
  const std::string curRoot = RootOf(cur);
  std::string whole;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    whole = p;
  } else if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == ':') {
    if (p.size() >= 3 && p[2] == '\\') whole = p;
    else if (SameText(p.substr(0, 2), curRoot)) whole = cur + "\\" + p.substr(2);  // "C:name" on the current drive
    else whole = p.substr(0, 2) + "\\" + p.substr(2);
  } else if (!p.empty() && p[0] == '\\') {
    whole = curRoot + p;
  } else {
    whole = cur + "\\" + p;
  }
  const std::string root = RootOf(whole);
  std::vector<std::string> parts;
  bool endsInSeparator = false;
  size_t start = root.size();
  while (start <= whole.size()) {
    size_t end = whole.find('\\', start);
    if (end == std::string::npos) end = whole.size();
    const std::string seg = whole.substr(start, end - start);
    endsInSeparator = seg.empty();
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = end + 1;
  }
  std::string out = root;
  for (const std::string& seg : parts) out += "\\" + seg;
  if (parts.empty() || endsInSeparator) {
    out += "\\";
  } else {
    // A name cannot end in points or blanks: the system drops them.
    while (out.size() > root.size() + 1 && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  }
  return out;
}
