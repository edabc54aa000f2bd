// Macro expansion over a fixed world: every macro of the name and folder
// tables, the separator rule, the date macros, the backslash clean-up, dot
// segments, and inputs that must not break it (unterminated, nested, huge).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "paths/Macros.h"

namespace {

// Lead-byte test for single-byte text: no byte counts as a lead byte, so every 0x5C is taken as a
// backslash by the clean-up.
bool NoLead(unsigned char) { return false; }
// Shift-JIS lead bytes; 0x5C is a valid second byte there.
bool SjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// ---- The fixed world ----

std::map<MacroValue, std::string> g_values;
// SetUp clears it, so ValuesAreAskedOnlyForMacrosPresent can count exact look-ups, one per macro
// occurrence, even when two macros share a value.
std::map<MacroValue, int> g_asked;  // look-ups per value
// Counts calls to FakeRunTimeDir. A nonzero count proves that some <RunTimeDir_n> was recognised.
int g_runTimeAsked = 0;
// Counts calls to FakeDate. It stays 0 when no date macro is valid, for example <Date=9>.
int g_dateAsked = 0;

// The folder that dot segments are resolved against, so "..\\x" gives "C:\\Work\\x" whatever the
// process's own current folder is.
const char kCurrentDir[] = "C:\\Work\\Sub";

// Counts the request before looking the value up. A value missing from g_values gives an empty
// string, the same as a folder that cannot be found.
std::string FakeValue(MacroValue v) {
  ++g_asked[v];
  auto it = g_values.find(v);
  return it == g_values.end() ? std::string() : it->second;
}
// The argument is ignored and the result is always empty, so every valid <RunTimeDir_n> expands to
// nothing plus any separator.
std::string FakeRunTimeDir(int) {
  ++g_runTimeAsked;
  return std::string();  // the program defines no run-time folders
}
// A fixed moment, 2026-12-08 01:02:03. The cases show dateSep only in the "#" form
// ("08.December.2026") and timeSep in form 7 ("01;02;03"), while the numeric forms use "-".
MacroDate FakeDate() {
  ++g_dateAsked;
  MacroDate d;
  d.now.year = 2026;
  d.now.month = 12;
  d.now.day = 8;
  d.now.hour = 1;
  d.now.minute = 2;
  d.now.second = 3;
  d.dateSep = '.';
  d.timeSep = ';';
  d.longMonthName = "December";
  return d;
}
// Ties dot-segment resolution to kCurrentDir instead of the real working folder.
std::string FakeFullPath(const std::string& p) { return FullPathIn(p, kCurrentDir); }

// Field order is values, run-time folders, date, full path, lead-byte test. NoLead keeps this
// world single-byte; RandomFragments builds a Shift-JIS variant.
const MacroSources kFake = {FakeValue, FakeRunTimeDir, FakeDate, FakeFullPath, NoLead};

// Fixture that rebuilds the fake world before each test, because some tests change g_values and
// the installation folders.
class Macros : public ::testing::Test {
 protected:
  // Resets the whole table, not single entries, because OrderOfTheFolderSteps overwrites
  // ComputerName and TempDir.
  void SetUp() override {
    g_values = {
        {MacroValue::LoggedUserName, "ann"},
        {MacroValue::UserName, "Ann Owner"},
        {MacroValue::CompanyName, "Acme Ltd"},
        {MacroValue::ComputerName, "BOX"},
        {MacroValue::DomainName, "WORKGROUP"},
        {MacroValue::WinDir, "C:\\Windows"},
        {MacroValue::SysDir, "C:\\Windows\\system32"},
        {MacroValue::Sys16Dir, "C:\\Windows\\system"},
        {MacroValue::StartMenuDir, "C:\\Users\\ann\\Start Menu\\"},  // registry text, as stored
        {MacroValue::ProgramFilesDir, "C:\\Program Files"},
        {MacroValue::CommonFilesDir, "C:\\Program Files\\Common Files"},
        {MacroValue::FontDir, "C:\\Windows\\Fonts"},
        {MacroValue::ExeDir, "D:\\Agent"},
        {MacroValue::OriginDir, "E:\\Setup"},
        {MacroValue::TempDir, "C:\\Temp"},
        {MacroValue::UserDir, "C:\\Users\\ann"},
        {MacroValue::UserAppDataDir, "C:\\Users\\ann\\Roaming"},
        {MacroValue::UserLocalAppDataDir, "C:\\Users\\ann\\Local"},
        {MacroValue::MyDocumentsDir, "C:\\Users\\ann\\Documents"},
        {MacroValue::UserStartMenuDir, "C:\\Users\\ann\\SM"},
        {MacroValue::UserStartProgramMenuDir, "C:\\Users\\ann\\SM\\Programs"},
        {MacroValue::UserDesktopDir, "C:\\Users\\ann\\Desktop"},
        {MacroValue::DocumentsAndSettingsDir, "C:\\Users"},
        {MacroValue::AllUsersDir, "C:"},
        {MacroValue::AllUsersAppDataDir, "C:\\ProgramData"},
        {MacroValue::AllUsersDocumentsDir, "C:\\Users\\Public\\Documents"},
        {MacroValue::AllUsersStartMenuDir, "C:\\ProgramData\\SM"},
        {MacroValue::AllUsersStartProgramMenuDir, "C:\\ProgramData\\SM\\Programs"},
        {MacroValue::AllUsersDesktopDir, ""},  // a folder that cannot be found
    };
    // Look-up counters start at zero for each test, so counts from earlier tests do not leak in.
    g_asked.clear();
    g_runTimeAsked = 0;
    g_dateAsked = 0;
    // Installation folders are global state read by <InstallDir>, <Application Folder> and the
    // drive and disk macros, not by the MacroSources callbacks.
    SetInstallFolders("C:\\Program Files\\Prod", "C:\\Common\\Prod", "F:\\Aux");
  }
  // Empties the installation folders so suites without the fixture do not see this test's folders.
  void TearDown() override { SetInstallFolders("", "", ""); }

  struct Case {
    std::string in, out;
  };
  // Runs every case even after a failure and names the input, since many outputs look alike.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(ExpandMacrosWith(c.in, kFake), c.out) << "input: " << c.in;
  }
};

// Dot segments are resolved through FakeFullPath even when no macro is present, but the
// doubled-backslash clean-up runs only after a replacement.
TEST_F(Macros, TextWithoutMacros) {
  Check({
      {"", ""},
      {"C:\\Program Files\\Prod\\App.exe", "C:\\Program Files\\Prod\\App.exe"},
      {"C:\\a\\\\b", "C:\\a\\\\b"},  // no macro was replaced: no clean-up either
      {"a..b\\c.", "a..b\\c."},      // points, but no dot segment
      {"Not a <macro", "Not a <macro"},
      {"..\\x", "C:\\Work\\x"},
      {"C:\\a\\b\\..\\c", "C:\\a\\c"},
      {"x\\..", "C:\\Work\\Sub"},
  });
}

// A backslash is appended after a folder value unless the macro is followed by the end, a blank, a
// tab, or a quote that is the last character. One decision from the first occurrence applies to
// all occurrences: in "<WinDir>x;<WinDir>" the first one sees "x", so the final one also gets
// "\\". Drive values already end in "\\", and disk values get none.
TEST_F(Macros, SeparatorRule) {
  Check({
      {"<WinDir>", "C:\\Windows"},
      {"<windir>", "C:\\Windows"},
      {"<WINDIR>", "C:\\Windows"},
      {"<WinDir>System32", "C:\\Windows\\System32"},
      {"<WinDir>\\System32", "C:\\Windows\\System32"},  // two backslashes, then the clean-up
      {"<WinDir> x", "C:\\Windows x"},
      {"<WinDir>\tx", "C:\\Windows\tx"},
      {"\"<WinDir>\"", "\"C:\\Windows\""},
      {"\"<WinDir>\\notepad.exe\"", "\"C:\\Windows\\notepad.exe\""},
      {"'<WinDir>'", "'C:\\Windows'"},
      {"\"<WinDir>\" x", "\"C:\\Windows\\\" x"},  // the quote is not the last character
      {"a<WinDir>a", "aC:\\Windows\\a"},            // letters never enclose
      {"<<WinDir><", "<C:\\Windows\\<"},            // nor does "<"
      {"<<WinDir>>", "<C:\\Windows\\>"},
      // Decided once, from the first occurrence, for every occurrence.
      {"<WinDir>x;<WinDir>", "C:\\Windows\\x;C:\\Windows\\"},
      {"<WinDir> <WinDir>x", "C:\\Windows C:\\Windowsx"},
      // Values without a separator: drives, disks and the removed macros.
      {"<InstallDrive>x", "C:\\x"},
      {"<InstallDisk>x", "C:x"},
      // An empty folder leaves the separator, or nothing at the end.
      {"<AllUsersDesktopDir>x", "\\x"},
      {"a <AllUsersDesktopDir>", "a "},
  });
}

// Name macros never get a separator. Removed macros vanish, and the search runs again over the
// closed-up text. For example, "<Program<ProgramVersion>Version>" closes up to "<ProgramVersion>",
// which is then removed. In "<Entered<ProgramVersion>UserName>" a different name forms and stays.
TEST_F(Macros, NameAndValueMacros) {
  Check({
      {"<LoggedUserName>/<UserName>/<CompanyName>/<ComputerName>/<CurrentDomainName>",
       "ann/Ann Owner/Acme Ltd/BOX/WORKGROUP"},
      {"<loggedusername>", "ann"},
      {"<LastExecutableExitCode>,<ReqFreeDiskSpaceMB>", "0,0"},
      {"[<EnteredUserName><EnteredCompanyName><EnteredSerialNum><EnteredStartProgramMenu><VendorCompanyName>"
       "<ProjectName><ProgramDescriptiveName><ProgramVersion><SelectedLanguage>]",
       "[]"},
      {"v<ProgramVersion>.txt", "v.txt"},
      // Removal searches the closed-up text again, but only for the same name.
      {"<Program<ProgramVersion>Version>", ""},
      {"<Entered<ProgramVersion>UserName>", "<EnteredUserName>"},
      // Only folder macros lead to the backslash clean-up.
      {"\\\\<ComputerName>\\\\share", "\\\\BOX\\\\share"},
  });
}

// Only RunTimeDir_1 to RunTimeDir_8 are recognised. <AbsoluteDir> and <UnInstallExePath> are
// removed without a separator. In "<RunTimeDir_1>\\file.txt" the empty value plus the separator
// plus the existing backslash leaves a leading pair, which the clean-up keeps as a network-path
// start.
TEST_F(Macros, EveryFolderMacro) {
  Check({
      {"<UnInstallExePath>x", "x"},
      {"<RunTimeDir_1>\\file.txt", "\\\\file.txt"},  // empty folder, separator kept, leading pair kept
      {"<runtimedir_8>", ""},
      {"<RunTimeDir_9>", "<RunTimeDir_9>"},
      {"<Application Folder>x", "C:\\Program Files\\Prod\\x"},
      {"<Common Folder>x", "C:\\Common\\Prod\\x"},
      {"<Auxiliary Folder>x", "F:\\Aux\\x"},
      {"<Windows Directory>x", "C:\\Windows\\x"},
      {"<System Directory>x", "C:\\Windows\\system32\\x"},
      {"<System16 Directory>x", "C:\\Windows\\system\\x"},
      {"<InstallDir>x", "C:\\Program Files\\Prod\\x"},
      {"<InstallCommonDir>x", "C:\\Common\\Prod\\x"},
      {"<InstallAuxDir>x", "F:\\Aux\\x"},
      {"<AbsoluteDir>D:\\abs\\file", "D:\\abs\\file"},
      {"<WinDir>x", "C:\\Windows\\x"},
      {"<WinSysDir>x", "C:\\Windows\\system32\\x"},
      {"<WinSys32Dir>x", "C:\\Windows\\system32\\x"},
      {"<WinSys16Dir>x", "C:\\Windows\\system\\x"},
      {"<InstallDrive>|<WinDrive>|<WinSysDrive>|<OriginDrive>", "C:\\|C:\\|C:\\|E:\\"},
      {"<InstallDisk>|<WinDisk>|<WinSysDisk>|<OriginDisk>", "C:|C:|C:|E:"},
      {"<StartMenuDir>x", "C:\\Users\\ann\\Start Menu\\x"},  // its own backslash and the separator: one left
      {"<ProgramFilesDir>x", "C:\\Program Files\\x"},
      {"<CommonFilesDir>x", "C:\\Program Files\\Common Files\\x"},
      {"<FontDir>x", "C:\\Windows\\Fonts\\x"},
      {"<SrcDir>x", "D:\\Agent\\x"},
      {"<OriginDir>x", "E:\\Setup\\x"},
      {"<TempDir>x", "C:\\Temp\\x"},
      {"<ServiceDir>x", "D:\\Agent\\x"},
      {"<UserDir>x", "C:\\Users\\ann\\x"},
      {"<UserAppDataDir>x", "C:\\Users\\ann\\Roaming\\x"},
      {"<UserLocalAppDataDir>x", "C:\\Users\\ann\\Local\\x"},
      {"<MyDocumentsDir>x", "C:\\Users\\ann\\Documents\\x"},
      {"<UserStartMenuDir>x", "C:\\Users\\ann\\SM\\x"},
      {"<UserStartProgramMenuDir>x", "C:\\Users\\ann\\SM\\Programs\\x"},
      {"<UserDesktopDir>x", "C:\\Users\\ann\\Desktop\\x"},
      {"<DocumentsAndSettingsDir>x", "C:\\Users\\x"},
      {"<AllUsersDir>x", "C:\\x"},
      {"<AllUsersAppDataDir>x", "C:\\ProgramData\\x"},
      {"<AllUsersDocumentsDir>x", "C:\\Users\\Public\\Documents\\x"},
      {"<AllUsersStartMenuDir>x", "C:\\ProgramData\\SM\\x"},
      {"<AllUsersStartProgramMenuDir>x", "C:\\ProgramData\\SM\\Programs\\x"},
      {"<AllUsersDesktopDir>x", "\\x"},
      {"<Unknown>\\<WinDir>", "<Unknown>\\C:\\Windows"},
      {"<WinDir", "<WinDir"},
  });
}

// The old folder names are handled first; when one appears, the installation folder macros of the
// same text are removed instead of expanded.
TEST_F(Macros, OrderOfTheFolderSteps) {
  Check({
      // An old folder name makes the installation folder macros go.
      {"<Application Folder>\\<InstallDir>x", "C:\\Program Files\\Prod\\x"},
      {"<System Directory><InstallCommonDir>", "C:\\Windows\\system32\\"},
      {"<UnInstallExePath><InstallAuxDir>x", "x"},
      // Without one, they are folders.
      {"<InstallDir>\\<InstallAuxDir>", "C:\\Program Files\\Prod\\F:\\Aux"},
  });
  // Values may bring macros of later steps, never of earlier ones.
  SetInstallFolders("<WinDir>\\App", "<AbsoluteDir>G:\\Common", "<InstallDir>");
  // Installation folder values are expanded before later steps, so "<WinDir>\\App" becomes a real
  // folder. <InstallDir> inside the aux value stays literal. <InstallDrive> takes the first three
  // characters of the raw folder text, which here gives "<Wi".
  Check({
      {"<InstallDir>\\x.exe", "C:\\Windows\\App\\x.exe"},
      {"<InstallCommonDir>", "G:\\Common"},
      {"<InstallAuxDir>", "<InstallDir>"},
      {"<InstallDrive>", "<Wi"},
  });
  // <TempDir> is handled after <ComputerName>, so a computer name holding "<TempDir>" is expanded
  // further.
  g_values[MacroValue::ComputerName] = "<TempDir>";
  Check({{"<ComputerName>", "C:\\Temp"}});
  // The reverse order does not hold: <ComputerName> arriving inside the TempDir value comes too
  // late and stays as text.
  g_values[MacroValue::TempDir] = "<ComputerName>";
  Check({{"<TempDir>", "<ComputerName>"}});
}

// After a folder macro, runs of backslashes shrink to one, apart from a leading network pair (also
// right after a quote) and the last two characters of the text.
TEST_F(Macros, BackslashCleanUp) {
  Check({
      {"<WinDir>\\\\\\x", "C:\\Windows\\x"},
      {"<WinDir>x\\\\", "C:\\Windows\\x\\\\"},  // the last two characters are not looked at
      {"\\\\\\srv\\<AbsoluteDir>x", "\\\\srv\\x"},
      {"\\\\srv\\\\<AbsoluteDir>x", "\\\\srv\\x"},
      // A network path in quotes keeps its pair, after the opening quote and
      // after a separating one.
      {"\"\\\\srv\\share\\<TempDir>x\"", "\"\\\\srv\\share\\C:\\Temp\\x\""},
      {"\"<WinDir>\\a\" \"\\\\srv\\b\"", "\"C:\\Windows\\a\" \"\\\\srv\\b\""},
  });
}

// Direct cases for the collapse rules: a pair is kept at the text start, after '|' or a quote.
// "x\\\\" shrinks because the pair after the first character is examined, while "ab\\\\" keeps its
// final pair. Under SjisLead, a 0x5C that is the second byte of a character is not a backslash.
TEST(MacroCollapse, Table) {
  const std::string hyou = "\x95\x5C";  // one Shift-JIS character ending in byte 0x5C
  const struct {
    std::string in;
    LeadByteTest lead;
    std::string out;
  } cases[] = {
      {"", NoLead, ""},
      {"\\\\", NoLead, "\\\\"},
      {"x\\\\", NoLead, "x\\"},  // the pair right after the first character is always looked at
      {"\\\\\\", NoLead, "\\\\"},
      {"ab\\\\", NoLead, "ab\\\\"},
      {"\\\\\\\\srv", NoLead, "\\\\srv"},
      {"C:\\\\\\\\x", NoLead, "C:\\x"},
      {"\\\\srv\\\\share\\\\x", NoLead, "\\\\srv\\share\\x"},
      {"|a\\\\b|\\\\c|", NoLead, "|a\\b|\\\\c|"},
      {"\"\\\\srv\\\\a\"", NoLead, "\"\\\\srv\\a\""},
      {"C:\\" + hyou + "\\x", SjisLead, "C:\\" + hyou + "\\x"},
      {"C:\\" + hyou + "\\x", NoLead, "C:\\\x95\\x"},
      // 0x81 0x81 is one character, so the pair after it is two real backslashes.
      {"C:\\\x81\x81\\\\x", SjisLead, "C:\\\x81\x81\\x"},
      {"\x95\\\\x", SjisLead, "\x95\\\\x"},
  };
  // Each row names its lead-byte test, so the same bytes are checked with and without Shift-JIS.
  for (const auto& c : cases) EXPECT_EQ(CollapseDoubledBackslashes(c.in, c.lead), c.out) << c.in;
}

// Judging by the cases, text is split into a list only when it begins and ends with the same '|'
// or ','. Each item is then resolved on its own and empty items are left alone. "|a\\..\\b" fails
// that test and is resolved as one path, where ".." drops "|a".
TEST_F(Macros, DotSegments) {
  Check({
      {"<WinDir>\\..\\x", "C:\\x"},
      {"<InstallDir>..\\Other\\a.exe", "C:\\Program Files\\Other\\a.exe"},
      {"|..\\a|C:\\b|x\\..|", "|C:\\Work\\a|C:\\b|C:\\Work\\Sub|"},
      {",a\\..\\b,,c,", ",C:\\Work\\Sub\\b,,c,"},
      {"|<WinDir>\\..|<TempDir>|", "|C:\\|C:\\Temp|"},
      {"|a\\..\\b", "C:\\Work\\Sub\\b"},  // not a list: one path
      {"|a\\..\\b,", "C:\\Work\\Sub\\b,"},
  });
}

// A date macro is taken as eight characters: "<Date=", a code character and one more character
// that is not checked. So "<Date=12>" replaces "<Date=12" and leaves ">", and "<Date=6" is too
// short. Only the first "<Date=" is considered; if its code is unknown, nothing is replaced.
TEST_F(Macros, DateMacro) {
  Check({
      {"<Date=#>", "08.December.2026"},
      {"<Date=0>", "9838"},
      {"<Date=1>", "08-12-26"},
      {"<Date=2>", "12-08-26"},
      {"<Date=3>", "26-12-08"},
      {"<Date=4>", "08-12-2026"},
      {"<Date=5>", "12-08-2026"},
      {"<Date=6>", "2026-12-08"},
      {"<date=6>", "2026-12-08"},
      {"<Date=7>", "2026-12-08 01;02;03"},
      {"<Date=9>", "<Date=9>"},
      {"<Date=12>", "08-12-26>"},
      {"<Date=6x>", "2026-12-08>"},
      {"<Date=>", "<Date=>"},
      {"<Date=6", "<Date=6"},
      {">x<Date=6", ">x<Date=6"},
      {"<Date=6><Date=5>", "2026-12-08<Date=5>"},  // only the first
      {"<Date=9><Date=6>", "<Date=9><Date=6>"},
      {"<TempDir>log<Date=6>.txt", "C:\\Temp\\log2026-12-08.txt"},
  });
}

// Code '0' counts whole days from 2000-01-01. Before that date the distance backwards is given,
// with the hour deciding on 1999-12-31: 12:00 gives 0 and 00:00 gives 1.
TEST(MacroDateText, DaysSince2000) {
  MacroDate d;
  const struct {
    int y, mo, da, h;
    std::string days;
  } cases[] = {
      {2000, 1, 1, 0, "0"},    {2000, 1, 1, 23, "0"},  {2000, 1, 2, 0, "1"},      {2000, 3, 1, 0, "60"},
      {1999, 12, 31, 12, "0"}, {1999, 12, 31, 0, "1"}, {1900, 1, 1, 0, "36524"},  {2026, 12, 8, 0, "9838"},
  };
  for (const auto& c : cases) {
    d.now.year = c.y;
    d.now.month = c.mo;
    d.now.day = c.da;
    d.now.hour = c.h;
    EXPECT_EQ(DateMacroText('0', d), c.days) << c.y << "-" << c.mo << "-" << c.da << " " << c.h;
  }
  // Year 7 checks padding: four digits in form 6 ("0007") and the last two in form 1 ("07").
  d.now.year = 7;
  d.now.month = 1;
  d.now.day = 2;
  EXPECT_EQ(DateMacroText('6', d), "0007-01-02");
  EXPECT_EQ(DateMacroText('1', d), "02-01-07");
  // An unknown code gives empty text, which leaves the macro unreplaced in ExpandMacrosWith.
  EXPECT_EQ(DateMacroText('x', d), "");
}

// Values are fetched lazily. <WinDir> and <WinDisk> each fetch WinDir once, so the count is 2 and
// WinDir is the only value asked for.
TEST_F(Macros, ValuesAreAskedOnlyForMacrosPresent) {
  ExpandMacrosWith("C:\\plain", kFake);
  ExpandMacrosWith("<Date=9> <Unknown>", kFake);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(g_runTimeAsked + g_dateAsked, 0);
  ExpandMacrosWith("<WinDir><WinDisk><RunTimeDir_2><Date=6>", kFake);
  EXPECT_EQ(g_asked[MacroValue::WinDir], 2);
  EXPECT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_runTimeAsked, 1);
  EXPECT_EQ(g_dateAsked, 1);
}

// Null callbacks behave as empty values: "<WinDir>x" keeps only its separator, and dot segments
// stay unresolved without a full-path callback.
TEST_F(Macros, NullSourcesGiveEmptyValues) {
  const MacroSources none = {nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ExpandMacrosWith("<WinDir>x<ComputerName>", none), "\\x");
  // <InstallDir> comes from SetInstallFolders, not from the sources, so it still expands.
  EXPECT_EQ(ExpandMacrosWith("<InstallDir>..\\x", none), "C:\\Program Files\\Prod\\..\\x");
  // Even without a date callback, form 6 yields ten characters.
  EXPECT_EQ(ExpandMacrosWith("<Date=6>", none).size(), 10u);
}

// Relative paths take the drive and folder from cur. "D:x" on another drive gets that drive's
// root, while "c:x" matches cur's drive case-insensitively. Trailing dots and blanks are dropped,
// and ".." never climbs above a drive root or a "\\\\srv\\share" root.
TEST(MacroFullPath, LikeGetFullPathName) {
  const struct {
    std::string path, cur, out;
  } cases[] = {
      {"..\\x", "C:\\Work\\Sub", "C:\\Work\\x"},
      {".\\a\\.\\b", "C:\\Work\\Sub", "C:\\Work\\Sub\\a\\b"},
      {"a/b/../c", "C:\\Work\\Sub", "C:\\Work\\Sub\\a\\c"},
      {"a\\\\b\\..", "C:\\Work\\Sub", "C:\\Work\\Sub\\a"},
      {"a\\..\\", "C:\\Work\\Sub", "C:\\Work\\Sub\\"},
      {"..\\..\\..\\..\\x", "C:\\Work\\Sub", "C:\\x"},
      {"C:\\a\\..\\..\\b", "C:\\Work", "C:\\b"},
      {"C:\\a\\..", "D:\\", "C:\\"},
      {"\\x\\..\\y", "C:\\Work\\Sub", "C:\\y"},
      {"D:x\\..\\y", "C:\\Work", "D:\\y"},
      {"c:x\\..\\y", "C:\\Work", "C:\\Work\\y"},
      {"x\\..\\y. .", "C:\\Work", "C:\\Work\\y"},
      {"\\\\srv\\share\\a\\..\\..\\b", "C:\\Work", "\\\\srv\\share\\b"},
      {"..\\..\\x", "\\\\srv\\share\\dir", "\\\\srv\\share\\x"},
      {"\\x\\..\\y", "\\\\srv\\share\\dir", "\\\\srv\\share\\y"},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPathIn(c.path, c.cur), c.out) << c.path << " in " << c.cur;
}

// ---- Inputs that must never break the expansion ----

TEST_F(Macros, MalformedInputs) {
  // Unterminated or nested macros are left as text. "<<<<WinDir>>>>" still finds the inner macro,
  // and a NUL inside a name stops it from matching.
  Check({
      {"<", "<"},
      {"<<", "<<"},
      {">", ">"},
      {"<>", "<>"},
      {"<<>>", "<<>>"},
      {"<<<<WinDir>>>>", "<<<C:\\Windows\\>>>"},
      {"<Date=", "<Date="},
      {"<Date=#", "<Date=#"},
      {"<Date=#>", "08.December.2026"},
      {"<Date=<Date=6>>", "<Date=<Date=6>>"},
      {"<RunTimeDir_", "<RunTimeDir_"},
      {"<RunTimeDir_1", "<RunTimeDir_1"},
      {"\\", "\\"},
      {"..\\", "C:\\Work\\"},
      {"|..\\|", "|C:\\Work\\|"},
      {"|", "|"},
      {std::string("<Win\0Dir>", 9), std::string("<Win\0Dir>", 9)},
  });
}

// All 256 byte values, including '<', '>', '\\' and NUL, with no dot segment among them.
TEST_F(Macros, EveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // No macro, no dot segment: unchanged, whatever the bytes.
  EXPECT_EQ(ExpandMacrosWith(all, kFake), all);
  // The byte after the macro is NUL, which counts as a blank, so no separator is added.
  EXPECT_EQ(ExpandMacrosWith("<WinDir>" + all, kFake), "C:\\Windows" + all);  // a NUL is a blank
}

// With n = 100000, the repeated pieces come out 12500 times.
TEST_F(Macros, HugeInputs) {
  const size_t n = 100000;
  const std::string lt(n, '<');
  EXPECT_EQ(ExpandMacrosWith(lt, kFake), lt);
  std::string removed;
  for (size_t i = 0; i < n / 8; ++i) removed += "<AbsoluteDir>";
  EXPECT_EQ(ExpandMacrosWith(removed + "x", kFake), "x");
  // Nested removals that close up over and over.
  std::string nested = std::string(n / 16, '<') + "<ProgramVersion>";
  for (size_t i = 0; i < n / 16; ++i) nested += "ProgramVersion>";
  EXPECT_EQ(ExpandMacrosWith("a" + nested + "b", kFake), "ab");
  // 100000 backslashes after the value collapse into the single separator.
  EXPECT_EQ(ExpandMacrosWith("<WinDir>" + std::string(n, '\\') + "x", kFake), "C:\\Windows\\x");
  std::string dates;
  for (size_t i = 0; i < n / 8; ++i) dates += "<Date=6>";
  // Only the first date macro is replaced: ten characters, then the rest minus the first eight.
  EXPECT_EQ(ExpandMacrosWith(dates, kFake), "2026-12-08" + dates.substr(8));
  std::string many;
  for (size_t i = 0; i < n / 8; ++i) many += "<WinDir>";
  const std::string expanded = ExpandMacrosWith(many, kFake);
  // The first <WinDir> is followed by '<', so every occurrence gets the separator: 11 characters
  // each.
  EXPECT_EQ(expanded.size(), (n / 8) * 11);
  EXPECT_EQ(expanded.substr(0, 22), "C:\\Windows\\C:\\Windows\\");
  std::string list = "|";
  for (size_t i = 0; i < n / 8; ++i) list += "a\\..\\b|";
  const std::string resolved = ExpandMacrosWith(list, kFake);
  // Text starting and ending with '|' is a list, so each "a\\..\\b|" becomes "C:\\Work\\Sub\\b|".
  EXPECT_EQ(resolved.size(), 1 + (n / 8) * std::string("C:\\Work\\Sub\\b|").size());
}

// Pieces of macros glued at random: nothing may read outside the text (the
// sanitizers watch), and the same input always gives the same output.
TEST_F(Macros, RandomFragments) {
  // The "\0" piece is appended by hand below, since a char pointer stops at the NUL. "\x95" is a
  // Shift-JIS lead byte for the dbcs sources.
  const char* const pieces[] = {"<", ">", "<<", ">>", "<Date=", "6", "#", "9", "<WinDir>", "<WinDir",
                                "<InstallDir>", "<AbsoluteDir>", "<RunTimeDir_", "1>", "\\", "\\\\", "..",
                                ".", "|", ",", "\"", " ", "x", "<ProgramVersion>", "Program", "Version>",
                                "<Application Folder>", "<OriginDrive>", "\x95", "\0"};
  // Number of pieces (30), used as the modulus for picking one.
  const size_t count = sizeof(pieces) / sizeof(pieces[0]);
  uint32_t seed = 12345;
  // Fixed-seed linear congruential generator giving 15-bit values, so every run tests the same
  // 2000 inputs.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  // Same fake world, but with Shift-JIS lead bytes, so the "\x95" piece can hide a following
  // backslash.
  const MacroSources dbcs = {FakeValue, FakeRunTimeDir, FakeDate, FakeFullPath, SjisLead};
  // 2000 inputs of 0 to 23 pieces each.
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    const unsigned len = next() % 24;
    for (unsigned i = 0; i < len; ++i) {
      const char* p = pieces[next() % count];
      in += *p ? std::string(p) : std::string(1, '\0');
    }
    const std::string once = ExpandMacrosWith(in, dbcs);
    // A second expansion of the same input must match the first; ASSERT stops the test at the
    // first difference.
    ASSERT_EQ(ExpandMacrosWith(in, dbcs), once) << in;
    // Without any "<" and dot segment nothing may change.
    if (in.find('<') == std::string::npos && in.find("\\..") == std::string::npos &&
        in.find("..\\") == std::string::npos) {
      // Holds only for inputs without '<' and without a dot segment next to a backslash.
      ASSERT_EQ(once, in);
    }
  }
}

}  // namespace
