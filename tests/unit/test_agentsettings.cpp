// Agent settings: time values and their readable form, the override bytes and
// their TransientOverrides text, and every key of both files read through an
// ini held in memory (types, defaults, overrides, write order, no caching).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MemIni.h"
#include "agent/AgentSettings.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

namespace {

// MemIni keys entries by file path, so these two names keep the settings and information files
// apart. A key put under one is not seen by the other's reader.
const char kSettings[] = "C:\\Prod\\Prod.original";
const char kInfo[] = "C:\\Prod\\Prod.info";

// MemIni's store is static, so it is cleared before and after each test to keep entries from
// leaking between tests.
class AgentFileTest : public ::testing::Test {
 protected:
  void SetUp() override { MemIni::Clear(); }
  void TearDown() override { MemIni::Clear(); }
  TAgentSettings settings{kSettings, kMemIni};
  AgentOverrides ov;
  // info is built with ov and reads it at each call. ov is declared first, so it is constructed
  // before info takes it.
  TAgentInfoFile info{kInfo, kMemIni, ov};
};

// ---- Time values ----

TEST(AgentTime, DayCountsFromTheEndOf1899) {
  // Day numbers as the date-time type of the settings' writers counts them.
  const struct {
    DateTime when;
    int ms;
    int64_t seconds;
  } cases[] = {
      {DateTime{1899, 12, 30}, 0, 0},
      {DateTime{1899, 12, 31}, 0, 86400},
      {DateTime{1899, 12, 29, 23, 59, 59}, 0, -1},
      {DateTime{1900, 1, 1}, 0, 2 * 86400},
      {DateTime{1900, 3, 1}, 0, 61 * 86400},  // 1900 has no 29 February
      {DateTime{2000, 1, 1}, 0, 36526LL * 86400},
      {DateTime{2000, 2, 29, 12}, 0, 36585LL * 86400 + 43200},
      {DateTime{2026, 12, 8, 1, 2, 3}, 0, 46364LL * 86400 + 3723},
      {DateTime{2026, 12, 8, 1, 2, 3}, 499, 46364LL * 86400 + 3723},
      {DateTime{2026, 12, 8, 1, 2, 3}, 500, 46364LL * 86400 + 3724},
      {DateTime{2026, 12, 8, 23, 59, 59}, 999, 46365LL * 86400},
      {DateTime{1, 1, 1}, 0, -693593LL * 86400},
  };
  // Seconds count from midnight of day 0, the first row, and run negative before it. Milliseconds
  // round half up: 499 stays, 500 adds a second, and 999 in a day's last second reaches the next
  // day's start.
  for (const auto& c : cases) {
    SCOPED_TRACE(DateTimeText(c.when) + " ms " + std::to_string(c.ms));
    EXPECT_EQ(AgentTimeFromDateTime(c.when, c.ms), c.seconds);
    // The reverse is checked only where no rounding up happened, since a rounded time no longer
    // names the original second.
    if (c.ms < 500) {
      const DateTime back = DateTimeFromAgentTime(c.seconds);
      EXPECT_EQ(DateTimeText(back), DateTimeText(c.when));
    }
  }
}

// AgentTimeText writes the day, a three-letter upper-case month, a four-digit year and a 24-hour
// time. Values outside the four-digit years clamp to the first or last second of that range.
TEST(AgentTime, ReadableTwin) {
  const struct {
    int64_t t;
    const char* text;
  } cases[] = {
      {46364LL * 86400 + 3723, "08-DEC-2026 01:02:03"},
      {0, "30-DEC-1899 00:00:00"},
      {-1, "29-DEC-1899 23:59:59"},
      {-86400, "29-DEC-1899 00:00:00"},
      {36585LL * 86400 + 86399, "29-FEB-2000 23:59:59"},
      // A damaged value still gives a date: the range of four-digit years.
      {INT64_MAX, "31-DEC-9999 23:59:59"},
      {INT64_MIN, "01-JAN-0001 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentTimeText(c.t), c.text) << c.t;
}

// LowHalf keeps the low 32 bits as a signed number, so 0x80000000 becomes INT32_MIN. AddSaturated
// clamps at the int64 limits instead of wrapping, and a sum in range stays exact.
TEST(AgentTime, LowHalfAndSaturatedSum) {
  EXPECT_EQ(LowHalf(3), 3);
  EXPECT_EQ(LowHalf(-3), -3);
  EXPECT_EQ(LowHalf(0x100000003LL), 3);
  EXPECT_EQ(LowHalf(0x80000000LL), INT32_MIN);
  EXPECT_EQ(LowHalf(0xFFFFFFFFLL), -1);
  EXPECT_EQ(AddSaturated(5, -7), -2);
  EXPECT_EQ(AddSaturated(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(AddSaturated(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(AddSaturated(INT64_MAX, INT64_MIN), -1);
}

// ---- Overrides ----

TEST(AgentOverrides, StartUnsetAndStoreTheLowByte) {
  // A fresh set holds 255, meaning unset, in all eight slots. Set keeps only the low byte, so 256
  // stores 0 and -1 stores 255.
  AgentOverrides ov;
  EXPECT_EQ(ov.Text(), "|255|255|255|255|255|255|255|255|");
  const struct {
    int64_t value;
    uint8_t stored;
  } cases[] = {{0, 0}, {1, 1}, {7, 7}, {255, 255}, {256, 0}, {257, 1}, {-1, 255}, {0x12345601LL, 1}};
  for (const auto& c : cases) {
    ov.Set(ovConfirmInstall, c.value);
    EXPECT_EQ(+ov.Get(ovConfirmInstall), +c.stored) << c.value;
  }
  ov.Reset();
  // Slots are numbered 1 to 8. Set ignores numbers outside that range, and Get reads them as 255.
  ov.Set(0, 1);
  ov.Set(9, 1);
  EXPECT_EQ(ov.Text(), "|255|255|255|255|255|255|255|255|");
  EXPECT_EQ(+ov.Get(0), 255);
  EXPECT_EQ(+ov.Get(9), 255);
  ov.Set(ovAskBeforeCheck, 1);
  ov.Set(ovConfirmInstallForce, 0);
  // Text lists slots 1 to 8 in order between bars, so ovAskBeforeCheck is the first item and
  // ovConfirmInstallForce the last.
  EXPECT_EQ(ov.Text(), "|1|255|255|255|255|255|255|0|");
  ov.Reset();
  EXPECT_EQ(ov.Text(), "|255|255|255|255|255|255|255|255|");
}

// Flag returns true for a set byte of exactly 1 and false for any other set byte. With the byte
// unset, it is true only for file text exactly "1", without blanks.
TEST(AgentOverrides, FlagRule) {
  const struct {
    int64_t byte;  // -1: leave unset
    const char* fileText;
    bool flag;
  } cases[] = {
      {-1, "1", true},    {-1, "0", false}, {-1, "TRUE", false}, {-1, "yes", false}, {-1, "", false},
      {-1, "11", false},  {-1, " 1", false},
      {0, "1", false},    {7, "1", false},  {2, "1", false},     {1, "0", true},     {1, "", true},
      {257, "0", true},  // a message keeps the low byte: 1
  };
  for (const auto& c : cases) {
    AgentOverrides ov;
    if (c.byte >= 0) ov.Set(ovConfirmDownload, c.byte);
    EXPECT_EQ(ov.Flag(ovConfirmDownload, c.fileText), c.flag) << c.byte << " / " << c.fileText;
  }
  AgentOverrides ov;
  EXPECT_FALSE(ov.AskBeforeCheck());
  // 2 is set but is not 1, so it still counts as false.
  ov.Set(ovAskBeforeCheck, 2);
  EXPECT_FALSE(ov.AskBeforeCheck());
  ov.Set(ovAskBeforeCheck, 1);
  EXPECT_TRUE(ov.AskBeforeCheck());
}

// Parse reads the first eight items between delimiters. Each item must be a whole number from 0 to
// 255, with blanks around it and a plus sign allowed. Any other item, or a missing one, keeps the
// byte it had, and an item of 255 sets the slot back to unset.
TEST(AgentOverrides, ParseKeepsWhatTheTextDoesNotSay) {
  const struct {
    int64_t before;  // every byte before parsing (255 = fresh)
    const char* text;
    const char* after;
  } cases[] = {
      {255, "|1|0|", "|1|0|255|255|255|255|255|255|"},
      {7, "|1|0|", "|1|0|7|7|7|7|7|7|"},
      {7, "|255|255|255|255|255|255|255|255|", "|255|255|255|255|255|255|255|255|"},
      {255, "|0|1|2|3|4|5|6|7|", "|0|1|2|3|4|5|6|7|"},
      {255, "|0|1|2|3|4|5|6|7|8|9|", "|0|1|2|3|4|5|6|7|"},  // items past the eighth are not overrides
      // Damaged items keep the byte: letters, empty, out of the byte range, negative.
      {7, "|x||300|-1| 2 |+3|0x1|1e0|", "|7|7|7|7|2|3|7|7|"},
      {7, "", "|7|7|7|7|7|7|7|7|"},
      {7, "|", "|7|7|7|7|7|7|7|7|"},
      {7, "garbage", "|7|7|7|7|7|7|7|7|"},
      {7, "|1|0|1|0|1|0|1|0", "|1|0|1|0|1|0|1|7|"},  // text after the last delimiter is not an item
      {255, ",1,0,", "|1|0|255|255|255|255|255|255|"},  // any delimiter, as every list
  };
  for (const auto& c : cases) {
    AgentOverrides ov;
    // Every slot is preset to the row's byte, so the result shows which slots the text left alone.
    for (int no = 1; no <= AgentOverrides::kCount; ++no) ov.Set(no, c.before);
    ov.Parse(c.text);
    EXPECT_EQ(ov.Text(), c.after) << c.text;
  }
}

TEST(AgentOverrides, TextRoundTrip) {
  const int64_t sets[][8] = {
      {255, 255, 255, 255, 255, 255, 255, 255},
      {1, 0, 1, 0, 1, 0, 1, 0},
      {0, 1, 2, 3, 252, 253, 254, 255},
      {1, 255, 7, 255, 0, 1, 255, 1},
  };
  for (const auto& s : sets) {
    AgentOverrides from;
    for (int no = 1; no <= 8; ++no) from.Set(no, s[no - 1]);
    AgentOverrides to;
    for (int no = 1; no <= 8; ++no) to.Set(no, 42);  // what the text must replace
    to.Parse(from.Text());
    EXPECT_EQ(to.Text(), from.Text());
    for (int no = 1; no <= 8; ++no) EXPECT_EQ(+to.Get(no), +from.Get(no)) << no;
  }
}

TEST(AgentOverrides, AgentMessageCodes) {
  const struct {
    int code;
    int no;
  } cases[] = {{19, 0}, {20, ovAskBeforeCheck}, {21, ovConfirmDownload}, {22, ovConfirmInstall},
               {23, ovBackgroundUpdate}, {24, ovInformFinish}, {25, ovRestartProcess}, {26, 0}, {31, 0}, {0, 0}};
  // Agent message codes 20 to 25 select the six overrides in that order. The codes just outside
  // that range, and 0, select none.
  for (const auto& c : cases) EXPECT_EQ(OverrideForAgentMsg(c.code), c.no) << c.code;
}

// ---- File names ----

TEST(AgentFiles, BesideTheExecutableNamedByAgentInfo) {
  // AgentFilesFor takes the file name from the second |-item of AgentInfo, drops any folder part,
  // and places it in the given folder. The settings file takes that name up to its first dot plus
  // ".original", so Ridi.beta.info gives Ridi.original.
  const struct {
    const char* folder;
    const char* agentInfo;
    const char* info;
    const char* settings;
  } cases[] = {
      {"C:\\Prod", "|http://s/u|Ridi.beta.info|Ridi.exe||0|", "C:\\Prod\\Ridi.beta.info", "C:\\Prod\\Ridi.original"},
      {"C:\\Prod\\", "|http://s/u|Ridi|Ridi.exe||0|", "C:\\Prod\\Ridi", "C:\\Prod\\Ridi.original"},
      {"C:\\", "|u|sub\\Prod.ini|P.exe||1|", "C:\\Prod.ini", "C:\\Prod.original"},
      {"\\\\srv\\share", "|u|upd/Prod.info|P.exe||1|", "\\\\srv\\share\\Prod.info", "\\\\srv\\share\\Prod.original"},
  };
  for (const auto& c : cases) {
    const std::string none;
    MemSource empty(none);
    TGFileInfo own(empty);
    own.AgentInfo = c.agentInfo;
    const AgentFiles f = AgentFilesFor(c.folder, own);
    EXPECT_EQ(f.info, c.info);
    EXPECT_EQ(f.settings, c.settings);
    EXPECT_EQ(f.folder.back(), '\\');
    EXPECT_EQ(f.folder.find("\\\\", 2), std::string::npos) << f.folder;
  }
}

// ---- Agent settings file ----

using IntReader = int64_t (TAgentSettings::*)() const;
using TextReader = std::string (TAgentSettings::*)() const;

// An integer key converts only when the whole text is a decimal number, optionally signed, that
// fits 64 bits. Empty text, trailing letters, a fraction or one past INT64_MAX all give the key's
// default, which is 8 for FontSize and 0 for the rest.
TEST_F(AgentFileTest, SettingsIntegersTypesAndDefaults) {
  const struct {
    IntReader read;
    const char* section;
    const char* key;
    int64_t def;
  } keys[] = {
      {&TAgentSettings::ProbeSecondsInterval, "OriginalSetup", "ProbeSecondsInterval", 0},
      {&TAgentSettings::ProbeSecondsLast, "OriginalSetup", "ProbeSecondsLast", 0},
      {&TAgentSettings::ReAskSecondsInterval, "OriginalSetup", "ReAskSecondsInterval", 0},
      {&TAgentSettings::ReAskSecondsLast, "OriginalSetup", "ReAskSecondsLast", 0},
      {&TAgentSettings::VersionOriginal, "OriginalSetup", "VersionOriginal", 0},
      {&TAgentSettings::Stamp, "OriginalSetup", "Stamp", 0},
      {&TAgentSettings::CharSet, "MsgBox", "CharSet", 0},
      {&TAgentSettings::FontSize, "MsgBox", "FontSize", 8},
  };
  const struct {
    const char* stored;  // nullptr: key missing
    bool converts;
    int64_t value;
  } texts[] = {
      {nullptr, false, 0}, {"", false, 0},     {"abc", false, 0},          {"12abc", false, 0},
      {"-1", true, -1},    {"+17", true, 17},  {"4294967297", true, 4294967297LL},
      {"9223372036854775807", true, INT64_MAX}, {"9223372036854775808", false, 0}, {"1.5", false, 0},
  };
  for (const auto& k : keys) {
    for (const auto& t : texts) {
      MemIni::Clear();
      if (t.stored) MemIni::Put(kSettings, k.section, k.key, t.stored);
      SCOPED_TRACE(std::string(k.key) + " = " + (t.stored ? t.stored : "(missing)"));
      EXPECT_EQ((settings.*k.read)(), t.converts ? t.value : k.def);
    }
    // The value is looked up in its own section and file only.
    MemIni::Clear();
    MemIni::Put(kSettings, "Other", k.key, "5");
    MemIni::Put(kInfo, k.section, k.key, "5");
    EXPECT_EQ((settings.*k.read)(), k.def) << k.key;
  }
}

// An empty stored text counts as missing and gives the default. Any other text comes back as
// stored, markup and all.
TEST_F(AgentFileTest, SettingsTextsAndDefaults) {
  const struct {
    TextReader read;
    const char* section;
    const char* key;
    const char* def;
  } keys[] = {
      {&TAgentSettings::ProgramName, "OriginalSetup", "ProgramName", ""},
      {&TAgentSettings::TargetDir, "Directories", "TargetDir", ""},
      {&TAgentSettings::SharedDir, "Directories", "SharedDir", ""},
      {&TAgentSettings::AuxiliaryDir, "Directories", "AuxiliaryDir", ""},
      {&TAgentSettings::StartUpLink, "UnInstall", "StartUpLink", ""},
      {&TAgentSettings::CheckforNewUpdateLink, "UnInstall", "CheckforNewUpdateLink", ""},
      {&TAgentSettings::BtnText, "MsgBox", "BtnText", "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|"},
      {&TAgentSettings::ErrorCaption, "MsgBox", "Error", "Error"},
      {&TAgentSettings::ConfirmCaption, "MsgBox", "Confirm", "Confirm"},
      {&TAgentSettings::AttentionCaption, "MsgBox", "Attention", "Attention"},
      {&TAgentSettings::FontName, "MsgBox", "FontName", "Tahoma"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    MemIni::Clear();
    EXPECT_EQ((settings.*k.read)(), k.def);
    MemIni::Put(kSettings, k.section, k.key, "");
    EXPECT_EQ((settings.*k.read)(), k.def);
    MemIni::Put(kSettings, k.section, k.key, "<B>Zed</B> 0");
    EXPECT_EQ((settings.*k.read)(), "<B>Zed</B> 0");
  }
}

// Text(key) falls back on the built-in wording shown, which is empty for most keys. Text(key, def)
// uses the given default instead. A stored value wins over both.
TEST_F(AgentFileTest, AutoUpdateTextsWithAndWithoutBuiltInWording) {
  const struct {
    const char* key;
    const char* def;
  } keys[] = {
      {"s2", ""},  {"s3", "File Download Aborted!"}, {"s4", "File not Found!"}, {"s5", "Unable to Download File!"},
      {"s11", ""}, {"s12", ""}, {"s13", ""}, {"s14", ""}, {"s15", ""}, {"s16", ""}, {"s17", ""}, {"s18", ""},
      {"s19", ""}, {"s20", ""}, {"s21", ""}, {"s22", ""}, {"s23", ""}, {"s24", ""},
      {"s31", "Downloading INFO File..."}, {"s32", "Downloading UPDATE File..."},
      {"s33", "Downloading INFORM File..."}, {"s34", "New Version"}, {"s35", "Download"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    MemIni::Clear();
    EXPECT_EQ(settings.Text(k.key), k.def);
    EXPECT_EQ(settings.Text(k.key, "given"), "given");
    MemIni::Put(kSettings, "AutoUpdate", k.key, "Update PROG_NAME now?<P>");
    EXPECT_EQ(settings.Text(k.key), "Update PROG_NAME now?<P>");  // replacing PROG_NAME is the caller's
    EXPECT_EQ(settings.Text(k.key, "given"), "Update PROG_NAME now?<P>");
  }
}

// Each setter writes its number in decimal. The two Last times then write a readable twin under
// the key with "__" in front, second in MemIni's log. A setter returns false when its writes fail.
TEST_F(AgentFileTest, WritersWriteDecimalTextAndTheTimeTwinAfterTheNumber) {
  const int64_t t = 46364LL * 86400 + 3723;
  const struct {
    bool (*write)(const TAgentSettings&);
    std::vector<std::string> lines;
  } cases[] = {
      {[](const TAgentSettings& s) { return s.SetProbeSecondsLast(46364LL * 86400 + 3723); },
       {"OriginalSetup|ProbeSecondsLast=" + IntToStr(t), "OriginalSetup|__ProbeSecondsLast=08-DEC-2026 01:02:03"}},
      {[](const TAgentSettings& s) { return s.SetReAskSecondsLast(-1); },
       {"OriginalSetup|ReAskSecondsLast=-1", "OriginalSetup|__ReAskSecondsLast=29-DEC-1899 23:59:59"}},
      {[](const TAgentSettings& s) { return s.SetProbeSecondsInterval(-1); },
       {"OriginalSetup|ProbeSecondsInterval=-1"}},
      {[](const TAgentSettings& s) { return s.SetReAskSecondsInterval(5000000000LL); },
       {"OriginalSetup|ReAskSecondsInterval=5000000000"}},
      {[](const TAgentSettings& s) { return s.SetVersionOriginal(-7); }, {"OriginalSetup|VersionOriginal=-7"}},
      {[](const TAgentSettings& s) { return s.SetStamp(INT32_MAX); }, {"OriginalSetup|Stamp=2147483647"}},
  };
  for (const auto& c : cases) {
    MemIni::Clear();
    EXPECT_TRUE(c.write(settings));
    ASSERT_EQ(MemIni::writes.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(MemIni::writes[i], std::string(kSettings) + "|" + c.lines[i]);
    MemIni::Clear();
    // Clear turns failWrites off again, which the next row's successful write relies on.
    MemIni::failWrites = true;
    EXPECT_FALSE(c.write(settings));
  }
  // What was written reads back.
  MemIni::Clear();
  // After the writes the same readers return the values, since the store keeps the decimal text.
  settings.SetProbeSecondsLast(t);
  settings.SetVersionOriginal(-7);
  EXPECT_EQ(settings.ProbeSecondsLast(), t);
  EXPECT_EQ(settings.VersionOriginal(), -7);
}

// No reader keeps a copy: each call looks the value up again, so a change to the store shows at
// the next call.
TEST_F(AgentFileTest, EveryReadSeesTheFileAsItIsNow) {
  EXPECT_EQ(settings.VersionOriginal(), 0);
  MemIni::Put(kSettings, "OriginalSetup", "VersionOriginal", "12");
  EXPECT_EQ(settings.VersionOriginal(), 12);
  MemIni::Put(kSettings, "OriginalSetup", "VersionOriginal", "13");
  EXPECT_EQ(settings.VersionOriginal(), 13);
  MemIni::Put(kInfo, "NewSetup", "BackgroundUpdate", "1");
  EXPECT_TRUE(info.BackgroundUpdate());
  MemIni::Put(kInfo, "NewSetup", "BackgroundUpdate", "0");
  EXPECT_FALSE(info.BackgroundUpdate());
  ov.Set(ovBackgroundUpdate, 1);  // the override is read at each call too
  EXPECT_TRUE(info.BackgroundUpdate());
}

// With no read or write functions, every reader answers its default and every setter fails.
TEST(AgentFileAccess, NoAccessGivesDefaults) {
  const IniAccess none = {nullptr, nullptr};
  TAgentSettings s("x.original", none);
  EXPECT_EQ(s.FontSize(), 8);
  EXPECT_EQ(s.FontName(), "Tahoma");
  EXPECT_FALSE(s.SetProbeSecondsLast(1));
  TAgentInfoFile i("x.info", none);
  EXPECT_EQ(i.AutoInformW(), 360);
  EXPECT_FALSE(i.RestartProcess());
}

// Without a payload the paths are empty: nothing is read or written anywhere.
TEST(AgentFileAccess, EmptyFileNameIsAMissingFile) {
  // Entries put under the empty name must not be found, and a setter must not write one.
  MemIni::Clear();
  MemIni::Put("", "OriginalSetup", "VersionOriginal", "9");
  MemIni::Put("", "NewSetup", "RestartProcess", "1");
  TAgentSettings s("", kMemIni);
  EXPECT_EQ(s.VersionOriginal(), 0);
  EXPECT_FALSE(s.SetProbeSecondsLast(1));
  EXPECT_FALSE(s.SetStamp(1));
  EXPECT_TRUE(MemIni::writes.empty());
  AgentOverrides ov;
  EXPECT_FALSE(TAgentInfoFile("", kMemIni, ov).RestartProcess());
  MemIni::Clear();
}

// ---- Information file ----

using FlagReader = bool (TAgentInfoFile::*)() const;
using InfoIntReader = int64_t (TAgentInfoFile::*)() const;
using InfoTextReader = std::string (TAgentInfoFile::*)() const;

// With its override unset, each flag key reads true only for file text exactly "1". A set override
// decides alone, true only for byte 1. RemoveStartUpShortcut and RemoveCheckForNewUpdateShortcut
// have no override and follow the file only.
TEST_F(AgentFileTest, InfoFlagsAndTheirOverrides) {
  const struct {
    FlagReader read;
    const char* key;
    int overrideNo;  // 0: none
  } keys[] = {
      {&TAgentInfoFile::RequestConfirmationBeforeDownload, "RequestConfirmationBeforeDownload", ovConfirmDownload},
      {&TAgentInfoFile::RequestConfirmationBeforeDownloadForce, "RequestConfirmationBeforeDownloadForce",
       ovConfirmDownloadForce},
      {&TAgentInfoFile::RequestConfirmationBeforeInstall, "RequestConfirmationBeforeInstall", ovConfirmInstall},
      {&TAgentInfoFile::RequestConfirmationBeforeInstallForce, "RequestConfirmationBeforeInstallForce",
       ovConfirmInstallForce},
      {&TAgentInfoFile::BackgroundUpdate, "BackgroundUpdate", ovBackgroundUpdate},
      {&TAgentInfoFile::InformFinish, "InformFinish", ovInformFinish},
      {&TAgentInfoFile::RestartProcess, "RestartProcess", ovRestartProcess},
      {&TAgentInfoFile::RemoveStartUpShortcut, "RemoveStartUpShortcut", 0},
      {&TAgentInfoFile::RemoveCheckForNewUpdateShortcut, "RemoveCheckForNewUpdateShortcut", 0},
  };
  const struct {
    const char* stored;  // nullptr: missing
    int64_t byte;        // -1: override unset
    bool flag;
  } cases[] = {
      {nullptr, -1, false}, {"1", -1, true},  {"0", -1, false}, {"TRUE", -1, false}, {"yes", -1, false},
      {"", -1, false},      {"1", 0, false},  {"1", 7, false},  {"0", 1, true},      {nullptr, 1, true},
  };
  for (const auto& k : keys) {
    for (const auto& c : cases) {
      // Rows that set a byte are skipped for keys with no override, as there is no slot to set.
      if (k.overrideNo == 0 && c.byte >= 0) continue;
      MemIni::Clear();
      ov.Reset();
      if (c.stored) MemIni::Put(kInfo, "NewSetup", k.key, c.stored);
      if (c.byte >= 0) ov.Set(k.overrideNo, c.byte);
      SCOPED_TRACE(std::string(k.key) + " = " + (c.stored ? c.stored : "(missing)") + ", override " +
                   std::to_string(c.byte));
      EXPECT_EQ((info.*k.read)(), c.flag);
    }
    // Every other override leaves this key to the file.
    MemIni::Clear();
    MemIni::Put(kInfo, "NewSetup", k.key, "1");
    // The key's own slot is left unset and every other slot is set to 0, which would force false.
    // Only a lookup of the wrong slot could fail this.
    for (int no = 1; no <= AgentOverrides::kCount; ++no) ov.Set(no, no == k.overrideNo ? 255 : 0);
    EXPECT_TRUE((info.*k.read)()) << k.key;
  }
}

// Numbers follow the same conversion as the settings file. AutoInformW and AutoInformH default to
// 360, and values past 32 bits are kept whole.
TEST_F(AgentFileTest, InfoNumbersAndTexts) {
  const struct {
    InfoIntReader read;
    const char* section;
    const char* key;
    int64_t def;
  } ints[] = {
      {&TAgentInfoFile::SizeOfUpdateFile, "NewSetup", "SizeOfUpdateFile", 0},
      {&TAgentInfoFile::VersionNew, "NewSetup", "VersionNew", 0},
      {&TAgentInfoFile::Stamp, "NewSetup", "Stamp", 0},
      {&TAgentInfoFile::SizeOfInformFile, "AutoInform", "SizeOfInformFile", 0},
      {&TAgentInfoFile::AutoInformW, "AutoInform", "AutoInformW", 360},
      {&TAgentInfoFile::AutoInformH, "AutoInform", "AutoInformH", 360},
  };
  for (const auto& k : ints) {
    SCOPED_TRACE(k.key);
    MemIni::Clear();
    EXPECT_EQ((info.*k.read)(), k.def);
    MemIni::Put(kInfo, k.section, k.key, "abc");
    EXPECT_EQ((info.*k.read)(), k.def);
    MemIni::Put(kInfo, k.section, k.key, "6000000000");
    EXPECT_EQ((info.*k.read)(), 6000000000LL);
  }
  const struct {
    InfoTextReader read;
    const char* section;
    const char* key;
  } texts[] = {
      {&TAgentInfoFile::DownloadURL_UPDATE, "NewSetup", "DownloadURL_UPDATE"},
      {&TAgentInfoFile::NameOfUpdateFile, "NewSetup", "NameOfUpdateFile"},
      {&TAgentInfoFile::ShutDownMethod, "NewSetup", "ShutDownMethod"},
      {&TAgentInfoFile::RunningProcess, "NewSetup", "RunningProcess"},
      {&TAgentInfoFile::ProgramName, "NewSetup", "ProgramName"},
      {&TAgentInfoFile::ValidVersions, "NewSetup", "ValidVersions"},
      {&TAgentInfoFile::DownloadURL_INFORM, "AutoInform", "DownloadURL_INFORM"},
      {&TAgentInfoFile::NameOfInformFile, "AutoInform", "NameOfInformFile"},
      {&TAgentInfoFile::Sha256OfUpdateFile, "NewSetup", "Sha256OfUpdateFile"},
      {&TAgentInfoFile::Sha256OfInformFile, "AutoInform", "Sha256OfInformFile"},
  };
  for (const auto& k : texts) {
    SCOPED_TRACE(k.key);
    MemIni::Clear();
    EXPECT_EQ((info.*k.read)(), "");
    MemIni::Put(kInfo, k.section, k.key, "Using WM_CLOSE");
    EXPECT_EQ((info.*k.read)(), "Using WM_CLOSE");
    MemIni::Put(kSettings, k.section, k.key, "other file");  // the settings file is not the information file
    EXPECT_EQ((info.*k.read)(), "Using WM_CLOSE");
  }
}

// AutoInform is on only when the text converts to exactly 1. So "+1" and "01" count, while
// 4294967297, whose low half is 1, does not.
TEST_F(AgentFileTest, AutoInformOnlyForExactlyOne) {
  const struct {
    const char* stored;
    bool on;
  } cases[] = {{nullptr, false}, {"1", true},  {"+1", true},  {"01", true},         {"2", false},
               {"0", false},     {"-1", false}, {"abc", false}, {"4294967297", false}, {"", false}};
  for (const auto& c : cases) {
    MemIni::Clear();
    if (c.stored) MemIni::Put(kInfo, "General", "AutoInform", c.stored);
    EXPECT_EQ(info.AutoInform(), c.on) << (c.stored ? c.stored : "(missing)");
  }
}

// Built without an override set, the reader uses the process-wide Overrides, so changes there show
// at the next call. It is reset at the end so later tests start unset.
TEST(AgentFileAccess, ProcessOverridesAreTheInfoFileDefault) {
  MemIni::Clear();
  Overrides.Reset();
  TAgentInfoFile i(kInfo, kMemIni);
  EXPECT_FALSE(i.InformFinish());
  Overrides.Set(ovInformFinish, 1);
  EXPECT_TRUE(i.InformFinish());
  Overrides.Reset();
}

}  // namespace
