// Macro expansion rules: the date macro, name and folder macros in their fixed
// order, the separator rule, the backslash clean-up and dot-segment resolution.
#include "paths/Macros.h"

#include <cstring>
#include <vector>

namespace {

// Set by SetInstallFolders (the agent, from its [Directories] section); read by
// the "<InstallDir>" family of macros.
std::string g_applicationFolder, g_commonFolder, g_auxiliaryFolder;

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
      t = ExpandDate(t);
      t = ExpandNames(t);
      const std::string checkpoint = t;
      ExpandFolders(t, checkpoint);
      t = t == checkpoint ? checkpoint : CollapseDoubledBackslashes(t, s_.isLeadByte);
    }
    return ResolveDots(t);
  }

 private:
  std::string Value(MacroValue v) const { return s_.value ? s_.value(v) : std::string(); }

  // Only the first "<Date=" is looked at, and only when a ">" follows it.
  std::string ExpandDate(const std::string& t) const {
    const size_t at = FindCI(t, "<Date=");
    if (at == std::string::npos) return t;
    const size_t body = at + 6;
    if (t.find('>', body) == std::string::npos) return t;
    const char c = t[body];  // a ">" follows, so there is a character here
    if (c != '#' && (c < '0' || c > '7')) return t;
    const MacroDate d = s_.date ? s_.date() : MacroDate();
    // The character after c goes with it, whatever it is (normally ">").
    const size_t rest = body + 2 < t.size() ? body + 2 : t.size();
    return t.substr(0, at) + DateMacroText(c, d) + t.substr(rest);
  }

  std::string ExpandNames(std::string t) const {
    static const struct {
      const char* macro;
      MacroValue value;
    } kNames[] = {
        {"<LoggedUserName>", MacroValue::LoggedUserName}, {"<UserName>", MacroValue::UserName},
        {"<CompanyName>", MacroValue::CompanyName},       {"<ComputerName>", MacroValue::ComputerName},
        {"<CurrentDomainName>", MacroValue::DomainName},
    };
    for (const auto& n : kNames)
      if (FindCI(t, n.macro) != std::string::npos) t = ReplaceAll(t, n.macro, Value(n.value), true);
    // Values of the installer engine that the stub does not know.
    t = ReplaceAll(t, "<LastExecutableExitCode>", "0", true);
    t = ReplaceAll(t, "<ReqFreeDiskSpaceMB>", "0", true);
    static const char* const kEngineOnly[] = {
        "<EnteredUserName>", "<EnteredCompanyName>", "<EnteredSerialNum>", "<EnteredStartProgramMenu>",
        "<VendorCompanyName>", "<ProjectName>", "<ProgramDescriptiveName>", "<ProgramVersion>", "<SelectedLanguage>",
    };
    for (const char* m : kEngineOnly) t = ReplaceAll(t, m, "", true);
    return t;
  }

  // Replaces one folder macro; the value is looked up only when the macro is
  // present, and the separator is decided from its first occurrence.
  template <class Get>
  static void Folder(std::string& t, const char* macro, Get get, bool separatorRule) {
    const size_t at = FindCI(t, macro);
    if (at == std::string::npos) return;
    std::string inserted = get();
    if (separatorRule && TakesSeparator(t, at + std::strlen(macro))) inserted += '\\';
    t = ReplaceAll(t, macro, inserted, true);
  }

  void ExpandFolders(std::string& t, const std::string& checkpoint) const {
    auto value = [this](MacroValue v) { return [this, v] { return Value(v); }; };
    auto text = [](const std::string& s) { return [&s] { return s; }; };
    auto none = [] { return std::string(); };

    Folder(t, "<UnInstallExePath>", none, false);
    if (FindCI(t, "<RunTimeDir_") != std::string::npos) {
      for (int n = 1; n <= 8; ++n) {
        const std::string macro = "<RunTimeDir_" + IntToStr(n) + ">";
        Folder(t, macro.c_str(), [this, n] { return s_.runTimeDir ? s_.runTimeDir(n) : std::string(); }, true);
      }
    }
    Folder(t, "<Application Folder>", text(g_applicationFolder), true);
    Folder(t, "<Common Folder>", text(g_commonFolder), true);
    Folder(t, "<Auxiliary Folder>", text(g_auxiliaryFolder), true);
    Folder(t, "<Windows Directory>", value(MacroValue::WinDir), true);
    Folder(t, "<System Directory>", value(MacroValue::SysDir), true);
    Folder(t, "<System16 Directory>", value(MacroValue::Sys16Dir), true);
    // The old folder names above stand for whole paths: an installation
    // folder macro written behind one of them is dropped.
    for (const char* m : {"<InstallDir>", "<InstallCommonDir>", "<InstallAuxDir>"})
      if (t != checkpoint) Folder(t, m, none, false);
    Folder(t, "<AbsoluteDir>", none, false);
    Folder(t, "<InstallDir>", text(g_applicationFolder), true);
    Folder(t, "<InstallCommonDir>", text(g_commonFolder), true);
    Folder(t, "<InstallAuxDir>", text(g_auxiliaryFolder), true);
    Folder(t, "<AbsoluteDir>", none, false);  // it may have come in with a folder value
    Folder(t, "<WinDir>", value(MacroValue::WinDir), true);
    Folder(t, "<WinSysDir>", value(MacroValue::SysDir), true);
    Folder(t, "<WinSys32Dir>", value(MacroValue::SysDir), true);
    Folder(t, "<WinSys16Dir>", value(MacroValue::Sys16Dir), true);

    // Drives ("C:\") and disks ("C:"): the first characters of a folder.
    auto head = [](std::string s, size_t n) { return s.substr(0, n < s.size() ? n : s.size()); };
    for (size_t n : {size_t(3), size_t(2)}) {
      const bool drive = n == 3;
      Folder(t, drive ? "<InstallDrive>" : "<InstallDisk>", [&] { return head(g_applicationFolder, n); }, false);
      Folder(t, drive ? "<WinDrive>" : "<WinDisk>", [&] { return head(Value(MacroValue::WinDir), n); }, false);
      Folder(t, drive ? "<WinSysDrive>" : "<WinSysDisk>", [&] { return head(Value(MacroValue::SysDir), n); }, false);
      Folder(t, drive ? "<OriginDrive>" : "<OriginDisk>", [&] { return head(Value(MacroValue::OriginDir), n); },
             false);
    }

    static const struct {
      const char* macro;
      MacroValue value;
    } kFolders[] = {
        {"<StartMenuDir>", MacroValue::StartMenuDir},
        {"<ProgramFilesDir>", MacroValue::ProgramFilesDir},
        {"<CommonFilesDir>", MacroValue::CommonFilesDir},
        {"<FontDir>", MacroValue::FontDir},
        {"<SrcDir>", MacroValue::ExeDir},
        {"<OriginDir>", MacroValue::OriginDir},
        {"<TempDir>", MacroValue::TempDir},
        {"<ServiceDir>", MacroValue::ExeDir},
        {"<UserDir>", MacroValue::UserDir},
        {"<UserAppDataDir>", MacroValue::UserAppDataDir},
        {"<UserLocalAppDataDir>", MacroValue::UserLocalAppDataDir},
        {"<MyDocumentsDir>", MacroValue::MyDocumentsDir},
        {"<UserStartMenuDir>", MacroValue::UserStartMenuDir},
        {"<UserStartProgramMenuDir>", MacroValue::UserStartProgramMenuDir},
        {"<UserDesktopDir>", MacroValue::UserDesktopDir},
        {"<DocumentsAndSettingsDir>", MacroValue::DocumentsAndSettingsDir},
        {"<AllUsersDir>", MacroValue::AllUsersDir},
        {"<AllUsersAppDataDir>", MacroValue::AllUsersAppDataDir},
        {"<AllUsersDocumentsDir>", MacroValue::AllUsersDocumentsDir},
        {"<AllUsersStartMenuDir>", MacroValue::AllUsersStartMenuDir},
        {"<AllUsersStartProgramMenuDir>", MacroValue::AllUsersStartProgramMenuDir},
        {"<AllUsersDesktopDir>", MacroValue::AllUsersDesktopDir},
    };
    for (const auto& f : kFolders) Folder(t, f.macro, value(f.value), true);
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
      out += (HasDotSegment(item) ? FullPath(item) : item) + d;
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
  g_applicationFolder = applicationFolder;
  g_commonFolder = commonFolder;
  g_auxiliaryFolder = auxiliaryFolder;
}

std::string ExpandMacrosWith(const std::string& text, const MacroSources& sources) {
  return Expander(sources).Run(text);
}

std::string DateMacroText(char c, const MacroDate& d) {
  const DateTime& n = d.now;
  const std::string yy = Two(n.year % 100), yyyy = Four(n.year), mm = Two(n.month), dd = Two(n.day);
  switch (c) {
    case '#': return dd + d.dateSep + d.longMonthName + d.dateSep + yyyy;
    case '0': {
      // Whole days between 1 January 2000 and now, either way round.
      const int64_t days = DaysFromCivil(n.year, n.month, n.day) - DaysFromCivil(2000, 1, 1);
      const int secs = n.hour * 3600 + n.minute * 60 + n.second;  // a clock's time of day
      if (days >= 0) return IntToStr(days + secs / 86400);
      return IntToStr(-days - (secs > 0 ? 1 : 0));
    }
    case '1': return dd + "-" + mm + "-" + yy;
    case '2': return mm + "-" + dd + "-" + yy;
    case '3': return yy + "-" + mm + "-" + dd;
    case '4': return dd + "-" + mm + "-" + yyyy;
    case '5': return mm + "-" + dd + "-" + yyyy;
    case '6': return yyyy + "-" + mm + "-" + dd;
    case '7':
      return yyyy + "-" + mm + "-" + dd + " " + Two(n.hour) + d.timeSep + Two(n.minute) + d.timeSep + Two(n.second);
    default: return std::string();
  }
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
