// Platform-free rules of the agent's control side (see StubAURules.h).
#include "agent/StubAURules.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

// The delay is tested first, so with delay "5" the result is " /SleepX=5" whatever the transient
// text, and the overrides are not handed on.
std::string XCopyExtraArgs(const std::string& transient, const std::string& delay) {
  if (!delay.empty()) return " /SleepX=" + delay;
  if (!transient.empty()) return " /TRANSIENTx=" + transient;
  return std::string();
}

void ParseListenerSwitch(const std::string& msg, int64_t& window, int64_t& number) {
  // Closing the text with colons at both ends makes "123:456" items 0 and 1 of ":123:456:", giving
  // window 123 and number 456.
  const std::string list = ":" + msg + ":";
  window = SUB::ItemInt(list, 0, 0);
  number = SUB::ItemInt(list, 1, 0);
}

bool TestModeOn(const std::string& testMode, const std::string& testModeDate, const std::string& today) {
  // An empty date for today never matches, so an unknown date keeps test mode off.
  return testMode == "1" && !today.empty() && testModeDate == today;
}

bool IsFilePathSource(const std::string& source) {
  return (source.size() >= 2 && source[1] == ':') || source.compare(0, 2, "\\\\") == 0;
}

std::string DownloadFailureText(bool aborted, const std::string& source, const std::string& s3,
                                const std::string& s4, const std::string& s5) {
  if (aborted) return s3;
  return (IsFilePathSource(source) ? s4 : s5) + "<P><P>" + source;
}

std::string CheckNoticeText(const std::string& s22, const std::string& s23, const std::string& s24,
                            const std::string& folder, bool testMode, const std::string& programName) {
  // A folder shorter than two characters counts as a drive path, so s23 is left out for it as
  // well.
  const bool drivePath = folder.size() < 2 || folder[1] == ':';
  std::string text = s22;
  if (!drivePath) text += s23;
  text += s24;
  if (testMode) text += "<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test Mode</B>!";
  return ReplaceAll(text, "PROG_NAME", programName);
}

std::string RestartCommand(const std::string& agentFolder, const std::string& agentExe,
                           const std::string& transientOverrides) {
  // "/_ZZ=99" lets CreateAndRun_X_Exe make the copy even while an X_ window still exists, and
  // "/WAIT=10" first waits ten seconds.
  return agentFolder + agentExe + " /_ZZ=99 /WAIT=10 /TRANSIENT=" + transientOverrides;
}

int ManualCheckReason(bool testMode, bool connected, const std::string& downloadError) {
  // In test mode the answer is always 3, whatever the connection state or error text.
  if (!testMode && !connected) return 1;
  if (!testMode && !downloadError.empty()) return 2;
  return 3;
}

bool Sha256TextMatches(const std::string& expectedHex, const std::string& digest) {
  const std::string expected = Trim(expectedHex);
  // Both lengths are checked before any hex is formed, so a 63-digit key or a short digest fails
  // here.
  if (digest.size() != 32 || expected.size() != 64) return false;
  for (char c : expected)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return SameText(expected, BytesToHex(digest, false, false));
}
