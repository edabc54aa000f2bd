// Trailing-backslash rule, parent folders in double-byte text and the folder
// getters' fallback chains over a fake set of folders.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "paths/RunTimeDir.h"
#include "paths/ShellDir.h"

namespace {

// Shift-JIS lead bytes; 0x5C is a valid second byte there (e.g. 0x95 0x5C).
bool SjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool NoLead(unsigned char) { return false; }

TEST(TrailingBackslash, Table) {
  const struct {
    std::string in;
    bool with;
    std::string out;
  } cases[] = {
      {"C:\\Windows", false, "C:\\Windows"},
      {"C:\\Windows\\", false, "C:\\Windows"},
      {"C:\\Windows", true, "C:\\Windows\\"},
      {"C:\\Windows\\", true, "C:\\Windows\\"},
      {"C:\\", false, "C:"},
      {"C:\\", true, "C:\\"},
      {"C:", false, "C:"},
      {"C:", true, "C:\\"},
      {"\\", false, "\\"},   // two characters or fewer: kept
      {"\\", true, "\\"},    // already ends in one
      {"a\\", false, "a\\"},
      {"C:\\a\\\\", false, "C:\\a\\"},  // only one is taken off
      {"", false, ""},
      {"", true, ""},  // nothing found stays nothing, never the drive root
      {"\\\\server\\share\\", false, "\\\\server\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(SetTrailingBackslash(c.in, c.with, SjisLead), c.out) << c.in << " " << c.with;
}

TEST(TrailingBackslash, DoubleByteSecondHalfIsNotABackslash) {
  const std::string hyou = "\x95\x5C";  // one Shift-JIS character ending in byte 0x5C
  const struct {
    std::string in;
    bool with;
    std::string out;
  } cases[] = {
      {"C:\\" + hyou, false, "C:\\" + hyou},
      {"C:\\" + hyou, true, "C:\\" + hyou + "\\"},
      {"C:\\" + hyou + "\\", false, "C:\\" + hyou},
      // 0x81 0x81 is one character: the 0x5C after it is a real backslash,
      // although the byte before it is a lead-byte value.
      {"C:\\\x81\x81\\", false, "C:\\\x81\x81"},
      {"C:\\\x81\x81\\", true, "C:\\\x81\x81\\"},
      {"C:\\a" + hyou + hyou, false, "C:\\a" + hyou + hyou},
  };
  for (const auto& c : cases) EXPECT_EQ(SetTrailingBackslash(c.in, c.with, SjisLead), c.out) << c.in;
  // Without a double-byte code page the same byte is an ordinary backslash.
  EXPECT_EQ(SetTrailingBackslash("C:\\" + hyou, false, NoLead), "C:\\\x95");
}

TEST(ParentFolder, Table) {
  const std::string hyou = "\x95\x5C";
  const struct {
    std::string in, out;
  } cases[] = {
      {"C:\\Users\\Public\\Documents", "C:\\Users\\Public"},
      {"C:\\ProgramData", "C:"},
      {"C:\\", "C:"},
      {"C:", "C:"},
      {"C:\\Dir\\", "C:\\Dir"},
      {"\\\\server\\share\\dir", "\\\\server\\share"},
      {"name", ""},
      {"", ""},
      {"C:\\" + hyou + "\\file", "C:\\" + hyou},
      {"C:\\dir\\" + hyou, "C:\\dir"},  // the name's second byte is not a separator
  };
  for (const auto& c : cases) EXPECT_EQ(ParentFolderOf(c.in, SjisLead), c.out) << c.in;
}

TEST(ParentFolder, Cut32) {
  EXPECT_EQ(CutLast32("C:\\WINDOWS\\system32"), "C:\\WINDOWS\\system");
  EXPECT_EQ(CutLast32("C:\\W32\\system32"), "C:\\W32\\system");
  EXPECT_EQ(CutLast32("C:\\W32\\system"), "C:\\W\\system");
  EXPECT_EQ(CutLast32("C:\\WINDOWS\\SYSTEM"), "");
}

// ---- Fallback chains over a fake system ----

struct FakeSystem {
  std::map<int, std::string> shell, special;
  std::set<std::string> dirs;
  std::string win = "C:\\WINNT", sys = "C:\\WINNT\\system32", owner = "Ann";
};
FakeSystem* g_fake = nullptr;

std::string FakeShell(int id) { return g_fake->shell.count(id) ? g_fake->shell[id] : std::string(); }
std::string FakeSpecial(int id) { return g_fake->special.count(id) ? g_fake->special[id] : std::string(); }
bool FakeExists(const std::string& p) { return g_fake->dirs.count(p) != 0; }
std::string FakeWin() { return g_fake->win; }
std::string FakeSys() { return g_fake->sys; }
std::string FakeOwner() { return g_fake->owner; }

const FolderSources kFake = {FakeShell, FakeSpecial, FakeExists, FakeWin, FakeSys, FakeOwner, SjisLead};

class FolderChains : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = &sys_; }
  void TearDown() override { g_fake = nullptr; }
  std::string R(ChainFolder f, bool bs = false) { return ResolveFolder(f, kFake, bs); }
  // A modern system: every shell folder exists.
  void Modern() {
    sys_.shell = {{0x05, "C:\\Users\\ann\\Documents"}, {0x1A, "C:\\Users\\ann\\AppData\\Roaming"},
                  {0x1C, "C:\\Users\\ann\\AppData\\Local"}, {0x23, "C:\\ProgramData"},
                  {0x2E, "C:\\Users\\Public\\Documents"}};
    sys_.special = {{0x0B, "C:\\Users\\ann\\Start Menu"}, {0x16, "C:\\ProgramData\\Start Menu"},
                    {0x02, "C:\\Users\\ann\\Start Menu\\Programs"}, {0x17, "C:\\ProgramData\\Start Menu\\Programs"},
                    {0x10, "C:\\Users\\ann\\Desktop"}, {0x19, "C:\\Users\\Public\\Desktop"}};
    for (auto& kv : sys_.shell) Add(kv.second);
    for (auto& kv : sys_.special) Add(kv.second);
  }
  // Adds a folder and all its parents.
  void Add(std::string p) {
    while (!p.empty()) {
      sys_.dirs.insert(p);
      std::string parent = ParentFolderOf(p, SjisLead);
      if (parent == p) break;
      p = parent;
    }
  }
  FakeSystem sys_;
};

TEST_F(FolderChains, ModernSystemUsesTheShell) {
  Modern();
  const struct {
    ChainFolder f;
    const char* expect;
  } cases[] = {
      {ChainFolder::MyDocuments, "C:\\Users\\ann\\Documents"},
      {ChainFolder::User, "C:\\Users\\ann"},
      {ChainFolder::DocumentsAndSettings, "C:\\Users"},
      {ChainFolder::AllUsers, "C:"},  // the common data folder sits right under the root
      {ChainFolder::UserAppData, "C:\\Users\\ann\\AppData\\Roaming"},
      {ChainFolder::UserLocalAppData, "C:\\Users\\ann\\AppData\\Local"},
      {ChainFolder::AllUsersAppData, "C:\\ProgramData"},
      {ChainFolder::AllUsersDocuments, "C:\\Users\\Public\\Documents"},
      {ChainFolder::UserStartMenu, "C:\\Users\\ann\\Start Menu"},
      {ChainFolder::AllUsersStartMenu, "C:\\ProgramData\\Start Menu"},
      {ChainFolder::UserPrograms, "C:\\Users\\ann\\Start Menu\\Programs"},
      {ChainFolder::AllUsersPrograms, "C:\\ProgramData\\Start Menu\\Programs"},
      {ChainFolder::UserDesktop, "C:\\Users\\ann\\Desktop"},
      {ChainFolder::AllUsersDesktop, "C:\\Users\\Public\\Desktop"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(R(c.f), c.expect) << static_cast<int>(c.f);
    EXPECT_EQ(R(c.f, true), std::string(c.expect) + "\\") << static_cast<int>(c.f);
  }
}

TEST_F(FolderChains, NoShellFallsBackToTheWindowsFolder) {
  // Nothing from the shell and no profile folders: every chain ends in its
  // last fallback, taken as built.
  Add("C:\\WINNT");
  const struct {
    ChainFolder f;
    const char* expect;
  } cases[] = {
      {ChainFolder::Profiles, "C:\\WINNT"},
      {ChainFolder::MyDocuments, "C:\\WINNT\\My Documents"},
      {ChainFolder::User, "C:\\WINNT"},
      {ChainFolder::DocumentsAndSettings, "C:\\WINNT"},
      {ChainFolder::AllUsers, "C:\\WINNT"},
      {ChainFolder::UserAppData, "C:\\WINNT\\Application Data"},
      {ChainFolder::UserLocalAppData, "C:\\WINNT\\Application Data"},
      {ChainFolder::AllUsersAppData, "C:\\WINNT\\Application Data"},
      {ChainFolder::AllUsersDocuments, "C:\\WINNT\\Documents"},
      {ChainFolder::UserStartMenu, "C:\\WINNT\\Start Menu"},
      {ChainFolder::AllUsersStartMenu, "C:\\WINNT\\Start Menu"},
      {ChainFolder::UserPrograms, "C:\\WINNT\\Start Menu\\Programs"},
      {ChainFolder::AllUsersPrograms, "C:\\WINNT\\Start Menu\\Programs"},
      {ChainFolder::UserDesktop, "C:\\WINNT\\Desktop"},
      {ChainFolder::AllUsersDesktop, "C:\\WINNT\\Desktop"},
  };
  for (const auto& c : cases) EXPECT_EQ(R(c.f), c.expect) << static_cast<int>(c.f);
}

TEST_F(FolderChains, ProfilesFolderOfTheRegisteredOwner) {
  Add("C:\\WINNT\\Profiles\\Ann");
  EXPECT_EQ(R(ChainFolder::Profiles), "C:\\WINNT\\Profiles\\Ann");
  EXPECT_EQ(R(ChainFolder::User), "C:\\WINNT\\Profiles\\Ann");
  EXPECT_EQ(R(ChainFolder::UserAppData), "C:\\WINNT\\Profiles\\Ann\\Application Data");
  EXPECT_EQ(R(ChainFolder::MyDocuments, true), "C:\\WINNT\\Profiles\\Ann\\My Documents\\");
  // The user's start menu is built under the profile only when that exists.
  EXPECT_EQ(R(ChainFolder::UserStartMenu), "C:\\WINNT\\Start Menu");
  Add("C:\\WINNT\\Profiles\\Ann\\Start Menu");
  EXPECT_EQ(R(ChainFolder::UserStartMenu), "C:\\WINNT\\Profiles\\Ann\\Start Menu");
  EXPECT_EQ(R(ChainFolder::AllUsersStartMenu), "C:\\WINNT\\Start Menu");
}

TEST_F(FolderChains, ShellAnswersThatDoNotExistAreSkipped) {
  // The shell names folders that are not there: the chains move on.
  sys_.shell = {{0x05, "D:\\Gone\\Docs"}, {0x23, "D:\\Gone\\Common"}, {0x1A, "D:\\Gone\\Roaming"}};
  sys_.special = {{0x10, "D:\\Gone\\Desktop"}};
  Add("C:\\WINNT");
  EXPECT_EQ(R(ChainFolder::MyDocuments), "C:\\WINNT\\My Documents");
  EXPECT_EQ(R(ChainFolder::User), "C:\\WINNT");
  EXPECT_EQ(R(ChainFolder::AllUsers), "C:\\WINNT");
  EXPECT_EQ(R(ChainFolder::UserAppData), "C:\\WINNT\\Application Data");
  EXPECT_EQ(R(ChainFolder::UserDesktop), "C:\\WINNT\\Desktop");
}

TEST_F(FolderChains, DesktopFallsBackFromUserToAllUsers) {
  sys_.shell = {{0x05, "C:\\Docs and Settings\\ann\\My Documents"}, {0x23, "C:\\Docs and Settings\\All Users\\Data"}};
  Add("C:\\Docs and Settings\\ann\\My Documents");
  Add("C:\\Docs and Settings\\All Users\\Data");
  EXPECT_EQ(R(ChainFolder::UserDesktop), "C:\\Docs and Settings\\All Users\\Desktop");
  EXPECT_EQ(R(ChainFolder::UserPrograms), "C:\\Docs and Settings\\All Users\\Start Menu\\Programs");
  Add("C:\\Docs and Settings\\ann\\Desktop");
  EXPECT_EQ(R(ChainFolder::UserDesktop), "C:\\Docs and Settings\\ann\\Desktop");
  EXPECT_EQ(R(ChainFolder::AllUsersDesktop), "C:\\Docs and Settings\\All Users\\Desktop");
  EXPECT_EQ(R(ChainFolder::DocumentsAndSettings), "C:\\Docs and Settings");
}

TEST_F(FolderChains, Sys16) {
  Add("C:\\WINNT\\system");
  EXPECT_EQ(R(ChainFolder::Sys16), "C:\\WINNT\\system");
  sys_.sys = "C:\\W32\\sys32";  // the last "32" is cut: C:\W32\sys
  sys_.win = "C:\\W32";
  Add("C:\\W32\\sys");
  EXPECT_EQ(R(ChainFolder::Sys16), "C:\\W32\\sys");
  sys_.sys = "C:\\W32\\SYSTEM";  // no "32" after the Windows folder: its System folder
  Add("C:\\W32\\System");
  EXPECT_EQ(R(ChainFolder::Sys16), "C:\\W32\\System");
  sys_.win = "C:\\Other";  // nothing fits: the system folder itself
  sys_.sys = "C:\\Other\\SYSTEM";
  EXPECT_EQ(R(ChainFolder::Sys16, true), "C:\\Other\\SYSTEM\\");
}

TEST(RunTimeDirs, AlwaysEmpty) {
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n <= 9; ++n) {
      EXPECT_EQ(GetRunTimeDir(n), "") << n;
      EXPECT_EQ(GetRunTimeDir(n, true), "") << n;
    }
}

}  // namespace
