// Platform-free folder rules: the trailing-backslash normalisation, parent
// folders in double-byte text, and the fallback chains of the folder getters.
#include "paths/ShellDir.h"

namespace {

// Byte offsets at which characters start, by scanning from the beginning:
// a byte after a lead byte is the second half of its character.
bool IsTrailByteAt(const std::string& s, size_t index, LeadByteTest isLead) {
  size_t i = 0;
  while (i < index) {
    if (isLead && isLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      if (i + 1 == index) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

bool EndsInBackslash(const std::string& s, LeadByteTest isLead) {
  return !s.empty() && s.back() == '\\' && !IsTrailByteAt(s, s.size() - 1, isLead);
}

// CSIDL values of the shell folders used below.
const int kPersonal = 0x05, kPrograms = 0x02, kStartMenu = 0x0B, kDesktopDirectory = 0x10,
          kCommonStartMenu = 0x16, kCommonPrograms = 0x17, kCommonDesktopDirectory = 0x19, kAppData = 0x1A,
          kLocalAppData = 0x1C, kCommonAppData = 0x23, kCommonDocuments = 0x2E;

class Chain {
 public:
  explicit Chain(const FolderSources& s) : s_(s) {}

  bool Exists(const std::string& p) const { return !p.empty() && s_.dirExists && s_.dirExists(p); }
  std::string Norm(const std::string& p, bool bs) const { return SetTrailingBackslash(p, bs, s_.isLeadByte); }
  std::string Parent(const std::string& p) const { return ParentFolderOf(p, s_.isLeadByte); }
  std::string Shell(int id) const { return s_.shellFolder ? s_.shellFolder(id) : std::string(); }
  std::string Special(int id) const { return s_.specialFolder ? s_.specialFolder(id) : std::string(); }
  std::string RawWin() const { return s_.winDir ? s_.winDir() : std::string(); }
  std::string Win(bool bs) const { return Norm(RawWin(), bs); }
  // A name inside a folder.
  std::string Under(const std::string& folder, const char* tail) const {
    std::string p = Norm(folder, true);
    p += tail;
    return p;
  }

  std::string Profiles() const {
    std::string p = Under(RawWin(), "Profiles\\");
    if (s_.registeredOwner) p += s_.registeredOwner();
    return Exists(p) ? p : Win(false);
  }
  // The parent of a shell folder, if that folder exists; empty otherwise.
  std::string ParentOfExisting(int id) const {
    std::string f = Shell(id);
    return Exists(f) ? Parent(f) : std::string();
  }
  std::string User() const {
    std::string f = ParentOfExisting(kPersonal);
    return Exists(f) ? f : Profiles();
  }
  std::string AllUsers() const {
    std::string f = ParentOfExisting(kCommonAppData);
    return Exists(f) ? f : Win(false);
  }
  // A shell folder, or the fallback (under the profile folder or the Windows
  // folder) when it does not exist; the fallback is worked out first.
  std::string ShellOr(int id, bool underProfiles, const char* tail) const {
    const std::string fallback = Under(underProfiles ? Profiles() : RawWin(), tail);
    std::string f = Shell(id);
    return Exists(f) ? f : fallback;
  }
  // A special folder, then the first fallback if that exists, else the second.
  std::string SpecialOr(int id, const char* tail, bool userFirst) const {
    std::string f = Special(id);
    if (Exists(f)) return f;
    if (!userFirst) return Under(AllUsers(), tail);
    f = Under(User(), tail);
    return Exists(f) ? f : Under(AllUsers(), tail);
  }
  std::string Sys16() const {
    std::string sys = s_.sysDir ? s_.sysDir() : std::string();
    std::string cut = CutLast32(sys);
    if (Exists(cut)) return cut;
    std::string old = Under(RawWin(), "System");
    return Exists(old) ? old : sys;
  }

 private:
  const FolderSources& s_;
};

}  // namespace

std::string SetTrailingBackslash(const std::string& path, bool withBackslash, LeadByteTest isLeadByte) {
  std::string p = path;
  if (p.size() > 2 && EndsInBackslash(p, isLeadByte)) p.pop_back();
  if (withBackslash && !p.empty() && !EndsInBackslash(p, isLeadByte)) p += '\\';
  return p;
}

std::string ParentFolderOf(const std::string& path, LeadByteTest isLeadByte) {
  // The last backslash or colon that is a character of its own.
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (isLeadByte && isLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == ':') last = i;
  }
  if (last == std::string::npos) return std::string();
  size_t len = last + 1;
  // "C:\Data" keeps the root's backslash here; the normalisation below then
  // takes it off, while "C:\A\B" loses the separator before the name.
  if (last > 0 && path[last] == '\\' && path[last - 1] != '\\' && path[last - 1] != ':') len = last;
  return SetTrailingBackslash(path.substr(0, len), false, isLeadByte);
}

std::string CutLast32(const std::string& sysDir) {
  size_t at = sysDir.rfind("32");
  if (at == std::string::npos) return std::string();
  return sysDir.substr(0, at) + sysDir.substr(at + 2);
}

std::string ResolveFolder(ChainFolder folder, const FolderSources& src, bool withBackslash) {
  Chain c(src);
  std::string f;
  switch (folder) {
    case ChainFolder::Profiles: f = c.Profiles(); break;
    case ChainFolder::MyDocuments: f = c.ShellOr(kPersonal, true, "My Documents"); break;
    case ChainFolder::User: f = c.User(); break;
    case ChainFolder::DocumentsAndSettings: {
      f = c.ParentOfExisting(kPersonal);
      if (c.Exists(f)) f = c.Parent(f);
      if (!c.Exists(f)) f = c.Profiles();
      break;
    }
    case ChainFolder::AllUsers: f = c.AllUsers(); break;
    case ChainFolder::UserAppData: f = c.ShellOr(kAppData, true, "Application Data"); break;
    case ChainFolder::UserLocalAppData:
      f = c.ShellOr(kLocalAppData, true, "Application Data");
      break;
    case ChainFolder::AllUsersAppData: f = c.ShellOr(kCommonAppData, false, "Application Data"); break;
    case ChainFolder::AllUsersDocuments: f = c.ShellOr(kCommonDocuments, false, "Documents"); break;
    case ChainFolder::UserStartMenu: f = c.SpecialOr(kStartMenu, "Start Menu", true); break;
    case ChainFolder::AllUsersStartMenu: f = c.SpecialOr(kCommonStartMenu, "Start Menu", false); break;
    case ChainFolder::UserPrograms: f = c.SpecialOr(kPrograms, "Start Menu\\Programs", true); break;
    case ChainFolder::AllUsersPrograms: f = c.SpecialOr(kCommonPrograms, "Start Menu\\Programs", false); break;
    case ChainFolder::UserDesktop: f = c.SpecialOr(kDesktopDirectory, "Desktop", true); break;
    case ChainFolder::AllUsersDesktop: f = c.SpecialOr(kCommonDesktopDirectory, "Desktop", false); break;
    case ChainFolder::Sys16: f = c.Sys16(); break;
  }
  return c.Norm(f, withBackslash);
}
