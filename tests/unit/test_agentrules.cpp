// The agent's control-side rules: what the X_ copy is started with, the
// listener switch, test mode, the failure and notice texts, the inform file.
#include <gtest/gtest.h>

#include <string>

#include "agent/InformFile.h"
#include "agent/StubAURules.h"
#include "util/Utils.h"

namespace {

// XCopyExtraArgs returns text to append to a command line, leading space included. A delay gives
// /SleepX alone and drops the overrides. Otherwise a non-empty override text gives /TRANSIENTx,
// and neither gives nothing.
TEST(AgentRules, XCopyGetsAtMostOneOfTransientAndDelay) {
  struct Case {
    std::string transient, delay, expected;
  } cases[] = {
      {"", "", ""},
      {"|1|255|255|255|255|255|255|255|", "", " /TRANSIENTx=|1|255|255|255|255|255|255|255|"},
      {"", "10", " /SleepX=10"},
      {"|1|0|", "7", " /SleepX=7"},  // the delay replaces the overrides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transient + " / " + c.delay);
    EXPECT_EQ(XCopyExtraArgs(c.transient, c.delay), c.expected);
  }
}

// ParseListenerSwitch takes the window number before the first colon and the message number after
// it. A part that is not a number becomes 0, and text after a second colon is dropped.
TEST(AgentRules, ListenerSwitch) {
  struct Case {
    std::string text;
    int64_t window, number;
  } cases[] = {
      {"1234:1025", 1234, 1025},
      {"1234", 1234, 0},  // no colon: message number 0 disables the notices
      {"abc:1025", 0, 1025},
      {":1025", 0, 1025},
      {"1234:x", 1234, 0},
      {"65544:32779:9", 65544, 32779},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both start at -1, so each row shows that the parse writes both outputs, even when they are
    // 0.
    int64_t w = -1, n = -1;
    ParseListenerSwitch(c.text, w, n);
    EXPECT_EQ(w, c.window);
    EXPECT_EQ(n, c.number);
  }
}

// TestModeOn needs the mode to be exactly "1" and the stored date to equal today's text exactly,
// letter case included. An empty date never counts, even when today is empty too.
TEST(AgentRules, TestModeHoldsOnItsDayOnly) {
  struct Case {
    std::string mode, date, today;
    bool on;
  } cases[] = {
      {"1", "12-DEC-2026", "12-DEC-2026", true},
      {"1", "11-DEC-2026", "12-DEC-2026", false},  // yesterday
      {"1", "12-dec-2026", "12-DEC-2026", false},  // letter case counts
      {"1", "", "12-DEC-2026", false},
      {"0", "12-DEC-2026", "12-DEC-2026", false},
      {"01", "12-DEC-2026", "12-DEC-2026", false},
      {"1", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.date);
    EXPECT_EQ(TestModeOn(c.mode, c.date, c.today), c.on);
  }
}

TEST(AgentRules, DownloadFailureTextBySource) {
  const std::string s3 = "Aborted", s4 = "Not found", s5 = "No download";
  struct Case {
    bool aborted;
    std::string source, expected;
  } cases[] = {
      {true, "http://h/x.exe", "Aborted"},
      {true, "C:\\u\\x.exe", "Aborted"},
      {false, "C:\\u\\x.exe", "Not found<P><P>C:\\u\\x.exe"},
      {false, "\\\\srv\\share\\x.exe", "Not found<P><P>\\\\srv\\share\\x.exe"},
      {false, "http://h/x.exe", "No download<P><P>http://h/x.exe"},
      {false, "\\x.exe", "No download<P><P>\\x.exe"},  // neither drive nor network path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(DownloadFailureText(c.aborted, c.source, s3, s4, s5), c.expected);
  }
}

TEST(AgentRules, CheckNoticeText) {
  const std::string line = "<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test Mode</B>!";
  // PROG_NAME in the first text is replaced by the program name. The server part goes in between
  // unless the folder is a drive path or empty, and test mode appends the notice line.
  EXPECT_EQ(CheckNoticeText("Check PROG_NAME? ", "[server] ", "Go?", "http://h/u", false, "Ridi"),
            "Check Ridi? [server] Go?");
  // A drive folder leaves out the server part.
  EXPECT_EQ(CheckNoticeText("A", "B", "C", "C:\\test", false, "P"), "AC");
  EXPECT_EQ(CheckNoticeText("A", "B", "C", "", false, "P"), "AC");
  EXPECT_EQ(CheckNoticeText("A", "B", "C", "\\\\srv\\u", true, "P"), "ABC" + line);
}

TEST(AgentRules, RestartCommand) {
  // The restart carries the given overrides back in /TRANSIENT, after the fixed /_ZZ=99 and
  // /WAIT=10 switches.
  EXPECT_EQ(RestartCommand("C:\\Prod\\", "Prod.exe", "|255|1|255|255|255|255|255|255|"),
            "C:\\Prod\\Prod.exe /_ZZ=99 /WAIT=10 /TRANSIENT=|255|1|255|255|255|255|255|255|");
}

// SplitInformFile takes the token from the second |-separated item and the notice from everything
// after the fourth bar, later bars included. Text with fewer bars gives empty parts.
TEST(AgentRules, InformFileSplit) {
  struct Case {
    std::string content, token, notice;
  } cases[] = {
      {"x|TOKEN|a|b|Hello", "TOKEN", "Hello"},
      {"x|TOKEN|a|b|Hello|with|bars", "TOKEN", "Hello|with|bars"},
      {"x|TOKEN|a|b", "TOKEN", ""},
      {"x|TOKEN|a", "TOKEN", ""},
      {"x|TOKEN", "TOKEN", ""},
      {"no bars", "", ""},
      {"", "", ""},
      {"||||", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const InformFile f = SplitInformFile(c.content);
    EXPECT_EQ(f.token(), c.token);
    EXPECT_EQ(f.notice, c.notice);
  }
  // A scrambled inform file is unscrambled before the split.
  const InformFile f = SplitInformFile(ScrambleTextWithSeed("0|TK|2|3|News", true, false, 'Q'));
  EXPECT_EQ(f.token(), "TK");
  EXPECT_EQ(f.notice, "News");
}

// Sha256TextMatches compares the expected text with the hex form of a 32-byte digest. Letter case
// is ignored and blanks around the text are trimmed, but it must be exactly 64 hex digits. A
// digest of any other length never matches.
TEST(AgentRules, Sha256TextAgainstDigest) {
  // SHA-256 of "abc".
  const std::string digest = HexToBytes("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_EQ(digest.size(), 32u);
  const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string lastWrong = lower;
  lastWrong.back() = 'c';
  const struct {
    std::string expected, digest;
    bool match;
  } cases[] = {
      {lower, digest, true},
      {UpperCase(lower), digest, true},
      {"BA7816bf8F01CFEA414140de5dae2223b00361a396177a9cb410ff61f20015Ad", digest, true},
      {"  " + lower + "\t", digest, true},                // blanks around the key's value
      {lastWrong, digest, false},                          // one digit off
      {lower.substr(0, 63), digest, false},                // a digit short: never a prefix match
      {lower + "0", digest, false},                        // a digit too many
      {lower.substr(0, 62) + "g d", digest, false},        // not hex
      {lower.substr(0, 62) + "+a", digest, false},
      {"", digest, false},                                 // an empty key never matches here
      {lower, digest.substr(0, 31), false},                // no full digest (the hash failed)
      {lower, "", false},
      {std::string(64, '0'), std::string(32, '\0'), true},
      {std::string(64, 'f'), std::string(32, '\xff'), true},
      {std::string(64, 'F'), std::string(32, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256TextMatches(c.expected, c.digest), c.match) << "'" << c.expected << "'";
}

TEST(AgentRules, ManualCheckReason) {
  // With the first two arguments false the answer is 1, whatever the text. With only the second
  // true, the answer is 2 when the text is non-empty and 3 when it is empty. The first alone gives
  // 3.
  EXPECT_EQ(ManualCheckReason(false, false, ""), 1);
  EXPECT_EQ(ManualCheckReason(false, false, "err"), 1);
  EXPECT_EQ(ManualCheckReason(false, true, "err"), 2);
  EXPECT_EQ(ManualCheckReason(false, true, ""), 3);
  EXPECT_EQ(ManualCheckReason(true, false, "err"), 3);  // test mode never blames the connection
}

}  // namespace
