// The check cycle's decisions: the schedule of a tick and the steps of
// GetOkToPerformAU, over values the caller read from the files and the clock.
#include "agent/AgentDecide.h"

#include "agent/AgentSettings.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

namespace {

// The result texts, separated by '|', in the order of the AuResult codes 0 to 6.
const char kResultTexts[] =
    "|Error downloading .INFO file|Error reading .ORIGINAL file|Too early for retesting"
    "|New version is not higher then old version|\"Valid for version\" mismatch|Download file size error|OK|";

const int64_t kTestModeInterval = 5;
const int64_t kSizeTolerance = 100;  // bytes; a difference of 99 still passes

struct SizeCheck {
  bool passed = false;
  int64_t expected = 0;
  int64_t actual = -1;
  std::string used;  // the path or URL the size came from (or was looked for at)
};

// An offer without a file name or folder offers nothing: joining the empty
// parts would look at the drive's root or at the server's folder listing.
SizeCheck CheckOfferedSize(const AuCheckInput& in, const AuSizeSource& sizes) {
  SizeCheck s;
  s.expected = in.autoInform ? in.sizeOfInformFile : in.sizeOfUpdateFile;
  const std::string name = ExtractFileName(in.autoInform ? in.nameOfInformFile : in.nameOfUpdateFile);
  const std::string folder = in.testMode ? in.testModeUrl : in.downloadUrlUpdate;
  s.used = folder + "\\" + name;
  // Looks first for a file at folder\name. Only when none is found, outside test mode and with a
  // connection, does it ask the server for folder/name. As a result, used names whatever was tried
  // last.
  if (!name.empty() && !folder.empty()) {
    if (sizes.fileSize) s.actual = sizes.fileSize(s.used);
    if (s.actual < 0 && !in.testMode && sizes.internetConnected && sizes.internetConnected() && sizes.httpSize) {
      s.used = folder + "/" + name;
      s.actual = sizes.httpSize(s.used);
    }
  }
  // Any negative size becomes -1, the value the failure line reports.
  if (s.actual < 0) s.actual = -1;
  s.passed = SizeWithinTolerance(s.expected, s.actual);
  return s;
}

}  // namespace

// Example: interval 3600, last 1000 and now 4600 give 1, since 4600 >= 4600. Interval 0 turns a
// due check into 2, interval -1 gives 0 however long ago the last check was, and a check-now flag
// gives 1 over all of these. In test mode, 5 seconds replace the interval for the due test only;
// the 0 and -1 tests still read the stored value.
int32_t ShotTimeStatus(const ShotTimeInput& in) {
  if (!in.probingEnabled && !in.checkNowFlag) return shotNone;
  int32_t status = shotNone;
  const int64_t interval = in.testMode ? kTestModeInterval : in.probeSecondsInterval;
  if (in.now >= AddSaturated(in.probeSecondsLast, interval)) status = shotCheck;
  if (in.probeSecondsInterval == 0 && status == shotCheck) status = shotCheckOnce;
  if (in.probeSecondsInterval == -1) status = shotNone;
  if (in.checkNowFlag) status = shotCheck;
  return status;
}

std::string AuResultText(int code) {
  if (code < auInfoError || code > auOk) return std::string();
  return SUB::Item(kResultTexts, code, "");
}

bool VersionListAllows(const std::string& validVersions, int32_t versionOriginal) {
  if (validVersions.empty()) return true;
  // Example: list "3,5" and version 5 search for ",5," in ",3,5," and match. The list "3, 5" does
  // not match, and version 35 never matches "3,5".
  return Pos("," + IntToStr(versionOriginal) + ",", "," + validVersions + ",") > 0;
}

bool ReAskTimeHasCome(int64_t reAskLast, int64_t reAskInterval, int64_t now) {
  return reAskInterval > 0 && AddSaturated(reAskLast, reAskInterval) < now;
}

bool SizeWithinTolerance(int64_t expected, int64_t actual) {
  if (actual < 0) return false;
  // The distance as unsigned, so extreme sizes from a damaged file cannot overflow.
  const uint64_t distance = expected > actual ? static_cast<uint64_t>(expected) - static_cast<uint64_t>(actual)
                                              : static_cast<uint64_t>(actual) - static_cast<uint64_t>(expected);
  // Example: an expected size of 1000 passes for actual sizes 901 to 1099 and fails for 900 or
  // 1100.
  return distance < static_cast<uint64_t>(kSizeTolerance);
}

AuCheckInput ReadAuCheckInput(const TAgentSettings& settings, const TAgentInfoFile& info) {
  AuCheckInput in;
  in.autoInform = info.AutoInform();
  in.versionOriginal = settings.VersionOriginal();
  in.stampOriginal = settings.Stamp();
  in.reAskSecondsLast = settings.ReAskSecondsLast();
  in.reAskSecondsInterval = settings.ReAskSecondsInterval();
  in.versionNew = info.VersionNew();
  in.stampNew = info.Stamp();
  in.validVersions = info.ValidVersions();
  in.downloadUrlUpdate = info.DownloadURL_UPDATE();
  in.nameOfUpdateFile = info.NameOfUpdateFile();
  in.sizeOfUpdateFile = info.SizeOfUpdateFile();
  in.nameOfInformFile = info.NameOfInformFile();
  in.sizeOfInformFile = info.SizeOfInformFile();
  return in;
}

// The code climbs one step per passed test and stays at the first failing one, so it names that
// test. Example: the info file was fetched, the installed low half is 5, the new stamp differs,
// the new version is 6, the list is "4,5" and the size is within 99 bytes; the code goes 1, 2, 3,
// 4, 5, 6.
AuDecision DecideAU(const AuCheckInput& in, const AuSizeSource& sizes) {
  AuDecision d;
  const int32_t versionOriginal = LowHalf(in.versionOriginal);
  int code = in.infoOk ? auOriginalError : auInfoError;
  // An installed version of 0 or below stops the climb at auOriginalError.
  if (code == auOriginalError && versionOriginal > 0) code = auTooEarly;
  if (code == auTooEarly && (LowHalf(in.stampNew) != LowHalf(in.stampOriginal) ||
                             ReAskTimeHasCome(in.reAskSecondsLast, in.reAskSecondsInterval, in.now) ||
                             in.manualCheck))
    code = auNotHigher;
  if (code == auNotHigher && LowHalf(in.versionNew) > versionOriginal) code = auVersionMismatch;
  if (code == auVersionMismatch && VersionListAllows(in.validVersions, versionOriginal)) code = auSizeError;
  if (code == auSizeError) {
    const SizeCheck s = CheckOfferedSize(in, sizes);
    if (s.passed) {
      code = auOk;
    } else {
      d.sizeFailureLines[0] = "  InfoSize=" + IntToStr(s.expected);
      d.sizeFailureLines[1] = "  HttpSize=" + IntToStr(s.actual);
      d.sizeFailureLines[2] = "  URL=" + s.used;
    }
  }
  d.code = code;
  // Every code set above lies within 0..6, so the text found here is never empty.
  d.text = AuResultText(code);
  const std::string codeText = IntToStr(code);
  d.debugLine = " GetOkToPerformAU=" + codeText;
  d.runLogLine = "GetOkToPerformAU = " + codeText + " - " + d.text;
  return d;
}
