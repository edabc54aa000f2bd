// The check cycle's decisions: whether a tick checks (schedule, test mode,
// check-now requests) and every result code of GetOkToPerformAU with its
// texts, the version list, the size tolerance and where the size comes from.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MemIni.h"
#include "agent/AgentDecide.h"

namespace {

// ---- ShotTimeStatus ----

// probingEnabled, checkNowFlag, testMode, probeSecondsInterval, probeSecondsLast, now
using Shot = ShotTimeInput;

// ShotTimeStatus answers 0 for no check, 1 for a check and 2 for the once-per-run check. A check
// is due once now minus last reaches the interval: 1059 - 1000 = 59 < 60 gives 0, and 1060 gives
// 1. Interval 0 gives 2 once now is not before last, and -1 never checks. Other negative intervals
// still compare: 996 - 1000 = -4 >= -5. A check-now request wins over every schedule. Test mode
// shortens positive intervals to 5 seconds. Differences too large for int64 decide as if computed
// exactly.
TEST(ShotTimeStatus, Table) {
  const struct {
    const char* what;
    ShotTimeInput in;
    int32_t status;
  } cases[] = {
      {"interval not yet over", Shot{true, false, false, 60, 1000, 1059}, 0},
      {"interval over exactly", Shot{true, false, false, 60, 1000, 1060}, 1},
      {"interval long over", Shot{true, false, false, 60, 1000, 99999}, 1},
      {"once per run", Shot{true, false, false, 0, 1000, 1000}, 2},
      {"once per run, clock before the last check", Shot{true, false, false, 0, 1000, 999}, 0},
      {"never automatically", Shot{true, false, false, -1, 0, 99999}, 0},
      {"other negative interval is a past time", Shot{true, false, false, -5, 1000, 996}, 1},
      {"probing stopped", Shot{false, false, false, 60, 0, 99999}, 0},
      {"check now with probing stopped", Shot{false, true, false, 60, 1000, 1001}, 1},
      {"check now while never automatically", Shot{true, true, false, -1, 1000, 1001}, 1},
      {"check now while once per run is due", Shot{true, true, false, 0, 1000, 1001}, 1},
      {"test mode counts 5 seconds: not yet", Shot{true, false, true, 3600, 1000, 1004}, 0},
      {"test mode counts 5 seconds: over", Shot{true, false, true, 3600, 1000, 1005}, 1},
      {"test mode keeps once per run", Shot{true, false, true, 0, 1000, 1005}, 2},
      {"test mode keeps once per run: not yet", Shot{true, false, true, 0, 1000, 1004}, 0},
      {"test mode keeps never automatically", Shot{true, false, true, -1, 1000, 99999}, 0},
      {"damaged last time far in the future does not wrap", Shot{true, false, false, 60, INT64_MAX, 0}, 0},
      {"damaged interval does not wrap", Shot{true, false, false, INT64_MAX, 1000, INT64_MAX - 1}, 0},
      {"last time far in the past", Shot{true, false, false, 60, INT64_MIN, 0}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ShotTimeStatus(c.in), c.status) << c.what;
}

// The cycle around the decision, as the tick runs it: CheckNowFlag cleared
// after every look, ProbingEnabled cleared by a once-only check, and every
// check writing ProbeSecondsLast.
struct Schedule {
  // Each field stands for one value the tick keeps between looks. They start with probing on, no
  // request and test mode off.
  bool probing = true, checkNow = false, testMode = false;
  int64_t interval = 0, last = 0;
  // The status is taken from the state before the look changes it. Then the request is cleared
  // whatever the answer, a once-only check turns probing off, and any check stamps last with now.
  // Without the stamp, an interval check would stay due on every later tick.
  int32_t Look(int64_t now) {
    const int32_t s = ShotTimeStatus(Shot{probing, checkNow, testMode, interval, last, now});
    checkNow = false;
    if (s == shotCheckOnce) probing = false;
    if (s > 0) last = now;
    return s;
  }
};

// Interval 0 with last 500: the look at 1000 answers 2, turns probing off and stamps 1000. Later
// looks give 0 however much time passes, until a request forces one check.
TEST(ShotTimeStatus, OncePerRunThenOnlyOnRequest) {
  Schedule s;
  s.interval = 0;
  s.last = 500;
  EXPECT_EQ(s.Look(1000), 2);
  EXPECT_EQ(s.Look(1001), 0);
  EXPECT_EQ(s.Look(90000), 0);
  s.checkNow = true;
  EXPECT_EQ(s.Look(90001), 1);
  EXPECT_EQ(s.Look(90002), 0);  // the request is spent
}

TEST(ShotTimeStatus, NeverAutomaticallyButOnRequest) {
  Schedule s;
  s.interval = -1;
  // Nineteen looks from 100000 to 1900000 seconds all give 0 with interval -1.
  for (int64_t now = 1; now < 20; ++now) EXPECT_EQ(s.Look(now * 100000), 0);
  s.checkNow = true;
  EXPECT_EQ(s.Look(3000000), 1);
  EXPECT_EQ(s.Look(3000001), 0);
}

// With interval 10 from last 0, the checks fall at 10, 20 and 30. Each check moves last forward,
// and 35 is short of 40.
TEST(ShotTimeStatus, IntervalRepeats) {
  Schedule s;
  s.interval = 10;
  s.last = 0;
  std::vector<int64_t> checks;
  for (int64_t now = 1; now <= 35; ++now)
    if (s.Look(now) == 1) checks.push_back(now);
  EXPECT_EQ(checks, (std::vector<int64_t>{10, 20, 30}));
}

// ---- GetOkToPerformAU ----

struct FakeSizes {
  // The members are static because AuSizeSource holds plain function pointers, which carry no
  // object. Every query is pushed onto calls in the order made, so a test can compare the exact
  // sequence of sources DecideAU asked.
  static std::map<std::string, int64_t> files;
  static std::map<std::string, int64_t> urls;
  static bool online;
  static std::vector<std::string> calls;

  static int64_t FileSize(const std::string& path) {
    calls.push_back("file " + path);
    auto it = files.find(path);
    // An unknown path answers -1, which the size test never accepts.
    return it == files.end() ? -1 : it->second;
  }
  static bool Connected() {
    calls.push_back("online?");
    return online;
  }
  static int64_t HttpSize(const std::string& url) {
    calls.push_back("http " + url);
    auto it = urls.find(url);
    return it == urls.end() ? -1 : it->second;
  }
  static void Reset() {
    // The HTTP size 5050 differs from the file's 5000 but stays within tolerance of it, so the
    // failure lines show which source answered. The D:\test copy serves test mode and Inform.txt
    // serves the auto-inform rows.
    files = {{"C:\\upd\\Prod_5.exe", 5000}, {"D:\\test\\Prod_5.exe", 5000}, {"C:\\upd\\Inform.txt", 700}};
    urls = {{"http://127.0.0.1:8080/upd/Prod_5.exe", 5050}};
    online = true;
    calls.clear();
  }
};
std::map<std::string, int64_t> FakeSizes::files;
std::map<std::string, int64_t> FakeSizes::urls;
bool FakeSizes::online = true;
std::vector<std::string> FakeSizes::calls;

// The three functions go in the order AuSizeSource takes them: file size, connection test, HTTP
// size.
const AuSizeSource kSizes = {FakeSizes::FileSize, FakeSizes::Connected, FakeSizes::HttpSize};

// An information file that offers version 5 to installed version 3, with the
// file where it says and of the size it says.
AuCheckInput Offer() {
  AuCheckInput in;
  in.infoOk = true;
  in.now = 1000000;
  in.versionOriginal = 3;
  in.stampOriginal = 10;
  in.reAskSecondsLast = 900000;
  in.reAskSecondsInterval = 0;
  in.versionNew = 5;
  in.stampNew = 11;
  in.downloadUrlUpdate = "C:\\upd";
  in.nameOfUpdateFile = "Prod_5.exe";
  in.sizeOfUpdateFile = 5000;
  return in;
}

class DecideAUTest : public ::testing::Test {
 protected:
  // The static maps and the call list outlive a test, so each test starts from a reset.
  void SetUp() override { FakeSizes::Reset(); }
};

// Each row changes one field of Offer and expects the code of the first check that fails, in the
// order 0 to 6. Versions and stamps are compared on their low 32 bits: 0x100000003 counts as 3,
// and 0x100000002 counts as 2, which is not higher. A name with folder parts is looked up by its
// last part.
TEST_F(DecideAUTest, ResultCodesAndTexts) {
  using Change = void (*)(AuCheckInput&);
  const struct {
    const char* what;
    Change change;
    int code;
    const char* text;
  } cases[] = {
      {"offer", [](AuCheckInput&) {}, 6, "OK"},
      {"information file not fetched", [](AuCheckInput& in) { in.infoOk = false; }, 0,
       "Error downloading .INFO file"},
      {"no installed version", [](AuCheckInput& in) { in.versionOriginal = 0; }, 1, "Error reading .ORIGINAL file"},
      {"negative installed version", [](AuCheckInput& in) { in.versionOriginal = -3; }, 1,
       "Error reading .ORIGINAL file"},
      {"installed version negative in its low half", [](AuCheckInput& in) { in.versionOriginal = 0x80000000LL; }, 1,
       "Error reading .ORIGINAL file"},
      {"installed version with a high half", [](AuCheckInput& in) { in.versionOriginal = 0x100000003LL; }, 6, "OK"},
      {"same stamp, never ask again", [](AuCheckInput& in) { in.stampNew = 10; }, 2, "Too early for retesting"},
      {"stamps equal in their low halves",
       [](AuCheckInput& in) { in.stampNew = 10 + 0x100000000LL; }, 2, "Too early for retesting"},
      {"same stamp, re-ask time not yet",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         // 900000 + 200000 = 1100000 lies after now.
         in.reAskSecondsInterval = 200000;
       },
       2, "Too early for retesting"},
      {"same stamp, re-ask time exactly now",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         // 900000 + 100000 equals now, 1000000, and is still too early: a re-ask needs the sum to
         // lie before now.
         in.reAskSecondsInterval = 100000;
         in.now = 1000000;
       },
       2, "Too early for retesting"},
      {"same stamp, re-ask time over",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         // 900000 + 99999 = 999999 lies before 1000000, so the same stamp is offered again.
         in.reAskSecondsInterval = 99999;
       },
       6, "OK"},
      {"same stamp, negative re-ask interval",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         // A negative interval never re-asks, like the interval 0 of the never-ask-again row.
         in.reAskSecondsInterval = -1;
       },
       2, "Too early for retesting"},
      {"same stamp, damaged re-ask time",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         in.reAskSecondsLast = INT64_MAX;
         // INT64_MAX + 5 saturates at INT64_MAX instead of wrapping to a past time, so the offer
         // stays too early.
         in.reAskSecondsInterval = 5;
       },
       2, "Too early for retesting"},
      {"same stamp, manual check",
       [](AuCheckInput& in) {
         in.stampNew = 10;
         // A manual check skips the stamp test entirely.
         in.manualCheck = true;
       },
       6, "OK"},
      {"same version", [](AuCheckInput& in) { in.versionNew = 3; }, 3, "New version is not higher then old version"},
      {"older version", [](AuCheckInput& in) { in.versionNew = 2; }, 3, "New version is not higher then old version"},
      {"new version higher only in 64 bits",
       [](AuCheckInput& in) { in.versionNew = 0x100000002LL; }, 3, "New version is not higher then old version"},
      {"version list holds the installed one", [](AuCheckInput& in) { in.validVersions = "1,3,4"; }, 6, "OK"},
      {"version list without it", [](AuCheckInput& in) { in.validVersions = "1,2,4"; }, 4,
       "\"Valid for version\" mismatch"},
      {"size off by 99 above", [](AuCheckInput& in) { in.sizeOfUpdateFile = 4901; }, 6, "OK"},
      {"size off by 99 below", [](AuCheckInput& in) { in.sizeOfUpdateFile = 5099; }, 6, "OK"},
      {"size off by 100 above", [](AuCheckInput& in) { in.sizeOfUpdateFile = 4900; }, 5, "Download file size error"},
      {"size off by 100 below", [](AuCheckInput& in) { in.sizeOfUpdateFile = 5100; }, 5, "Download file size error"},
      {"file missing", [](AuCheckInput& in) { in.nameOfUpdateFile = "Prod_6.exe"; }, 5, "Download file size error"},
      {"file missing with a tiny expected size",
       [](AuCheckInput& in) {
         in.nameOfUpdateFile = "Prod_6.exe";
         // A missing file reads as -1, only 1 away from 0, and still fails: no size found is never
         // within tolerance.
         in.sizeOfUpdateFile = 0;
       },
       5, "Download file size error"},
      {"no update file named",
       [](AuCheckInput& in) {
         in.nameOfUpdateFile = "";
         // With no name, no lookup is made at all, and the size test fails.
         in.sizeOfUpdateFile = 0;
       },
       5, "Download file size error"},
      {"no update folder", [](AuCheckInput& in) { in.downloadUrlUpdate = ""; }, 5, "Download file size error"},
      {"name with a folder part", [](AuCheckInput& in) { in.nameOfUpdateFile = "x\\y/Prod_5.exe"; }, 6, "OK"},
  };
  for (const auto& c : cases) {
    // Reset per row as well, because the call list would otherwise gather queries from earlier
    // rows.
    FakeSizes::Reset();
    AuCheckInput in = Offer();
    c.change(in);
    const AuDecision d = DecideAU(in, kSizes);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.Ok(), c.code == 6);
    EXPECT_EQ(d.debugLine, " GetOkToPerformAU=" + std::to_string(c.code));
    EXPECT_EQ(d.runLogLine, "GetOkToPerformAU = " + std::to_string(c.code) + " - " + c.text);
    // The three failure lines are filled only for code 5.
    EXPECT_EQ(d.sizeFailureLines[0].empty(), c.code != 5);
    // The size is looked for only when every earlier test passed.
    if (c.code < 5) {
      EXPECT_TRUE(FakeSizes::calls.empty());
    } else if (c.code == 6) {
      // An OK needs a size, so at least one query was made. Code 5 is left unchecked because it
      // also arises with no query at all.
      EXPECT_FALSE(FakeSizes::calls.empty());
    }
  }
}

// VersionListAllows compares comma-separated text items exactly with the installed number's
// decimal form. "34" holds neither 3 nor 4. "3, 4" holds 3 and the item " 4", which is not 4. An
// empty list allows any version, and ",4," still finds 4.
TEST_F(DecideAUTest, VersionListIsAnExactTextTest) {
  const struct {
    const char* list;
    int32_t installed;
    bool allowed;
  } cases[] = {
      {"", 4, true},        {"3,4", 4, true},     {"3,4", 3, true},     {"3,4", 34, false},
      {"34", 4, false},     {"34", 3, false},     {"3, 4", 4, false},   {"3, 4", 3, true},
      {"4 ", 4, false},     {",4,", 4, true},     {"-4", -4, true},     {"x", 4, false},
      {"2147483647", INT32_MAX, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionListAllows(c.list, c.installed), c.allowed) << c.list << " / " << c.installed;
    // The same through the whole decision.
    AuCheckInput in = Offer();
    in.validVersions = c.list;
    in.versionOriginal = c.installed;
    // The new version is one higher, so only the list decides between 6 and 4.
    in.versionNew = static_cast<int64_t>(c.installed) + 1;
    // Installed 0 or below stops at code 1. INT32_MAX + 1 has a negative low half, so it stops at
    // code 3. Neither row reaches the list test.
    if (c.installed <= 0 || c.installed == INT32_MAX) continue;
    EXPECT_EQ(DecideAU(in, kSizes).code, c.allowed ? 6 : 4) << c.list << " / " << c.installed;
  }
}

// A size passes when the actual is less than 100 away from the expected in either direction: 5099
// and 4901 pass, while 5100 and 4900 fail. An actual of -1 fails even against 0. Sizes past 32
// bits are compared in full, and the extreme pairs fail rather than overflow.
TEST_F(DecideAUTest, SizeTolerance) {
  const struct {
    int64_t expected, actual;
    bool passes;
  } cases[] = {
      {5000, 5000, true},  {5000, 5099, true},  {5000, 4901, true},   {5000, 5100, false}, {5000, 4900, false},
      {0, 0, true},        {0, 99, true},       {0, 100, false},      {50, -1, false},     {0, -1, false},
      {6000000000LL, 6000000099LL, true},       {6000000000LL, 6000000100LL, false},
      {INT64_MIN, INT64_MAX, false},            {INT64_MAX, 0, false}, {-50, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeWithinTolerance(c.expected, c.actual), c.passes) << c.expected << " / " << c.actual;
}

// The size is first looked up as a file, folder + "\" + last part of the name. Only when that
// fails does DecideAU ask whether it is online, and then ask the server for folder + "/" + name. A
// file found with a wrong size is not asked for again. Test mode uses testModeUrl as the folder
// and never goes online. Auto-inform checks the inform file against sizeOfInformFile instead.
TEST_F(DecideAUTest, WhereTheSizeComesFrom) {
  using Change = void (*)(AuCheckInput&);
  const struct {
    const char* what;
    Change change;
    bool online;
    int code;
    std::vector<std::string> calls;
    const char* failureLines;  // the three lines joined by "/", empty when OK
  } cases[] = {
      {"file on the drive", [](AuCheckInput&) {}, true, 6, {"file C:\\upd\\Prod_5.exe"}, ""},
      {"over HTTP when not a file",
       [](AuCheckInput& in) {
         in.downloadUrlUpdate = "http://127.0.0.1:8080/upd";
         in.sizeOfUpdateFile = 5000;
       },
       true, 6,
       {"file http://127.0.0.1:8080/upd\\Prod_5.exe", "online?", "http http://127.0.0.1:8080/upd/Prod_5.exe"}, ""},
      {"HTTP size off by 100",
       [](AuCheckInput& in) {
         in.downloadUrlUpdate = "http://127.0.0.1:8080/upd";
         // 5150 against the server's 5050 is exactly 100 off, so the answer is code 5 with
         // HttpSize=5050.
         in.sizeOfUpdateFile = 5150;
       },
       true, 5,
       {"file http://127.0.0.1:8080/upd\\Prod_5.exe", "online?", "http http://127.0.0.1:8080/upd/Prod_5.exe"},
       "  InfoSize=5150/  HttpSize=5050/  URL=http://127.0.0.1:8080/upd/Prod_5.exe"},
      {"no connection", [](AuCheckInput& in) { in.downloadUrlUpdate = "http://127.0.0.1:8080/upd"; }, false, 5,
       {"file http://127.0.0.1:8080/upd\\Prod_5.exe", "online?"},
       "  InfoSize=5000/  HttpSize=-1/  URL=http://127.0.0.1:8080/upd\\Prod_5.exe"},
      {"test folder replaces the update folder",
       [](AuCheckInput& in) {
         in.testMode = true;
         in.testModeUrl = "D:\\test";
         in.downloadUrlUpdate = "http://127.0.0.1:8080/upd";
       },
       true, 6, {"file D:\\test\\Prod_5.exe"}, ""},
      {"test mode never asks the server",
       [](AuCheckInput& in) {
         in.testMode = true;
         in.testModeUrl = "http://127.0.0.1:8080/upd";
       },
       true, 5, {"file http://127.0.0.1:8080/upd\\Prod_5.exe"},
       "  InfoSize=5000/  HttpSize=-1/  URL=http://127.0.0.1:8080/upd\\Prod_5.exe"},
      {"auto-inform checks the inform file",
       [](AuCheckInput& in) {
         in.autoInform = true;
         in.nameOfInformFile = "sub/Inform.txt";
         in.sizeOfInformFile = 750;
         in.sizeOfUpdateFile = 1;  // not looked at
       },
       true, 6, {"file C:\\upd\\Inform.txt"}, ""},
      {"auto-inform with the inform size off",
       [](AuCheckInput& in) {
         in.autoInform = true;
         in.nameOfInformFile = "Inform.txt";
         // The connection is off in this row, yet only the file is asked: a found file ends the
         // search even when its size is 100 off.
         in.sizeOfInformFile = 800;
       },
       false, 5, {"file C:\\upd\\Inform.txt"},
       "  InfoSize=800/  HttpSize=700/  URL=C:\\upd\\Inform.txt"},
      {"a file off by 100 is not asked for again over HTTP",
       [](AuCheckInput& in) { in.sizeOfUpdateFile = 5100; }, true, 5, {"file C:\\upd\\Prod_5.exe"},
       "  InfoSize=5100/  HttpSize=5000/  URL=C:\\upd\\Prod_5.exe"},
      {"nothing named: nothing asked", [](AuCheckInput& in) { in.nameOfUpdateFile = ""; }, true, 5, {},
       "  InfoSize=5000/  HttpSize=-1/  URL=C:\\upd\\"},
  };
  for (const auto& c : cases) {
    FakeSizes::Reset();
    // Set after Reset, because Reset turns the connection back on.
    FakeSizes::online = c.online;
    AuCheckInput in = Offer();
    c.change(in);
    const AuDecision d = DecideAU(in, kSizes);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(FakeSizes::calls, c.calls);
    // InfoSize is the expected size, HttpSize the one found (-1 when none), and URL the last place
    // tried. The no-connection row therefore shows the backslash-joined file path, while the
    // server rows show the slash-joined URL.
    const std::string lines =
        d.sizeFailureLines[0].empty()
            ? std::string()
            : d.sizeFailureLines[0] + "/" + d.sizeFailureLines[1] + "/" + d.sizeFailureLines[2];
    EXPECT_EQ(lines, c.failureLines);
  }
}

// With no functions in the size source, no size can be found, so an otherwise valid offer ends
// with code 5.
TEST_F(DecideAUTest, MissingSizeSourceFailsTheSizeTest) {
  const AuSizeSource none = {nullptr, nullptr, nullptr};
  EXPECT_EQ(DecideAU(Offer(), none).code, 5);
}

// Each field from its own file and key: the two files share key names (Stamp).
TEST(ReadAuCheckInput, FieldsFromBothFiles) {
  MemIni::Clear();
  // MemIni keys its entries by these names, so the two files hold separate copies of Stamp.
  const std::string org = "P.original", inf = "P.info";
  MemIni::Put(org, "OriginalSetup", "VersionOriginal", "3");
  MemIni::Put(org, "OriginalSetup", "Stamp", "10");
  MemIni::Put(org, "OriginalSetup", "ReAskSecondsLast", "900000");
  MemIni::Put(org, "OriginalSetup", "ReAskSecondsInterval", "600");
  MemIni::Put(org, "OriginalSetup", "ProbeSecondsLast", "1");
  MemIni::Put(inf, "NewSetup", "VersionNew", "5");
  MemIni::Put(inf, "NewSetup", "Stamp", "11");
  MemIni::Put(inf, "NewSetup", "ValidVersions", "3,4");
  MemIni::Put(inf, "NewSetup", "DownloadURL_UPDATE", "C:\\upd");
  MemIni::Put(inf, "NewSetup", "NameOfUpdateFile", "Prod_5.exe");
  MemIni::Put(inf, "NewSetup", "SizeOfUpdateFile", "5000");
  MemIni::Put(inf, "AutoInform", "NameOfInformFile", "Inform.txt");
  MemIni::Put(inf, "AutoInform", "SizeOfInformFile", "700");
  MemIni::Put(inf, "General", "AutoInform", "1");
  AgentOverrides ov;
  // The settings reader supplies the installed values and the information reader supplies the
  // offered ones.
  const AuCheckInput in = ReadAuCheckInput(TAgentSettings(org, kMemIni), TAgentInfoFile(inf, kMemIni, ov));
  EXPECT_EQ(in.versionOriginal, 3);
  EXPECT_EQ(in.stampOriginal, 10);
  EXPECT_EQ(in.reAskSecondsLast, 900000);
  EXPECT_EQ(in.reAskSecondsInterval, 600);
  EXPECT_EQ(in.versionNew, 5);
  EXPECT_EQ(in.stampNew, 11);
  EXPECT_EQ(in.validVersions, "3,4");
  EXPECT_EQ(in.downloadUrlUpdate, "C:\\upd");
  EXPECT_EQ(in.nameOfUpdateFile, "Prod_5.exe");
  EXPECT_EQ(in.sizeOfUpdateFile, 5000);
  EXPECT_EQ(in.nameOfInformFile, "Inform.txt");
  EXPECT_EQ(in.sizeOfInformFile, 700);
  EXPECT_TRUE(in.autoInform);
  // What the cycle knows is left as it starts.
  EXPECT_FALSE(in.infoOk);
  EXPECT_FALSE(in.manualCheck);
  EXPECT_FALSE(in.testMode);
  EXPECT_EQ(in.now, 0);
  // Missing files: every field its default, which decides code 1 once fetched.
  MemIni::Clear();
  AuCheckInput none = ReadAuCheckInput(TAgentSettings(org, kMemIni), TAgentInfoFile(inf, kMemIni, ov));
  // infoOk is set by hand because reading never sets it. Then the installed version, defaulting to
  // 0, fails the second check.
  none.infoOk = true;
  EXPECT_EQ(DecideAU(none, kSizes).code, 1);
}

TEST(AuResultText, EveryCode) {
  const char* texts[] = {"Error downloading .INFO file",
                         "Error reading .ORIGINAL file",
                         "Too early for retesting",
                         "New version is not higher then old version",
                         "\"Valid for version\" mismatch",
                         "Download file size error",
                         "OK"};
  // Codes 0 to 6 index the texts. Any other code gives an empty text, as -1 and 7 show.
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(AuResultText(code), texts[code]) << code;
  EXPECT_EQ(AuResultText(-1), "");
  EXPECT_EQ(AuResultText(7), "");
}

}  // namespace
