// The check cycle's decisions as functions of plain values: whether a tick
// checks, and whether a fetched information file offers an update. The caller
// reads the files and the clock; only the size of the offered file is asked
// for, through AuSizeSource, and only when every earlier test passed.
#pragma once
#include <cstdint>
#include <string>

#include "agent/AgentSettings.h"

// ---- Whether this tick checks ----

struct ShotTimeInput {
  bool probingEnabled = true;        // automatic checks still allowed in this run
  bool checkNowFlag = false;         // a check-now request is pending
  bool testMode = false;             // the probe interval counts as 5 seconds
  int64_t probeSecondsInterval = 0;  // as stored: 0 once per run, -1 never automatically
  int64_t probeSecondsLast = 0;      // time value
  int64_t now = 0;                   // time value
};

enum ShotTime { shotNone = 0, shotCheck = 1, shotCheckOnce = 2 };

// 0 no check, 1 check, 2 check and then stop automatic checks. The caller
// clears CheckNowFlag after every call and ProbingEnabled on 2.
int32_t ShotTimeStatus(const ShotTimeInput& in);

// ---- Whether the information file offers an update ----

enum AuResult {
  auInfoError = 0,        // "Error downloading .INFO file"
  auOriginalError = 1,    // "Error reading .ORIGINAL file"
  auTooEarly = 2,         // "Too early for retesting"
  auNotHigher = 3,        // "New version is not higher then old version"
  auVersionMismatch = 4,  // "\"Valid for version\" mismatch"
  auSizeError = 5,        // "Download file size error"
  auOk = 6,               // "OK"
};

// Everything GetOkToPerformAU reads, filled by the caller from the two files,
// the state of the cycle and the clock.
struct AuCheckInput {
  bool infoOk = false;          // the information file was fetched
  bool manualCheck = false;     // ManualCheckState is 1
  bool autoInform = false;      // [General] AutoInform is 1: the inform file is checked
  bool testMode = false;        // the test folder replaces DownloadURL_UPDATE; no HTTP
  std::string testModeUrl;      // the test folder
  int64_t now = 0;              // time value

  // [OriginalSetup]
  int64_t versionOriginal = 0;
  int64_t stampOriginal = 0;
  int64_t reAskSecondsLast = 0;
  int64_t reAskSecondsInterval = 0;

  // [NewSetup] and [AutoInform]
  int64_t versionNew = 0;
  int64_t stampNew = 0;
  std::string validVersions;
  std::string downloadUrlUpdate;
  std::string nameOfUpdateFile;
  int64_t sizeOfUpdateFile = 0;
  std::string nameOfInformFile;
  int64_t sizeOfInformFile = 0;
};

// The file fields of the input, read from the agent settings file and the
// information file; infoOk, manualCheck, testMode, testModeUrl and now stay
// for the caller to set.
AuCheckInput ReadAuCheckInput(const TAgentSettings& settings, const TAgentInfoFile& info);

// The size of the offered file. The Win32 build binds file size, connection
// test and HTTP size query; tests count and fail the calls.
struct AuSizeSource {
  int64_t (*fileSize)(const std::string& path);  // -1 when path is not an existing file
  bool (*internetConnected)();
  int64_t (*httpSize)(const std::string& url);   // -1 when unknown
};

struct AuDecision {
  int code = auInfoError;
  std::string text;                 // item code of the result list
  std::string debugLine;            // " GetOkToPerformAU=" + code
  std::string runLogLine;           // "GetOkToPerformAU = " + code + " - " + text
  std::string sizeFailureLines[3];  // "  InfoSize=..", "  HttpSize=..", "  URL=.."; empty unless the size failed
  bool Ok() const { return code == auOk; }
};

// The text of a result code; empty for a code outside 0..6.
std::string AuResultText(int code);
// The version list allows the installed version: empty, or the version in
// decimal between commas of "," + list + "," (exact, so blanks do not match).
bool VersionListAllows(const std::string& validVersions, int32_t versionOriginal);
// The re-ask time has come: interval above 0 and last + interval before now.
bool ReAskTimeHasCome(int64_t reAskLast, int64_t reAskInterval, int64_t now);
// The size test's comparison: the file was found (actual 0 or more) and lies
// within 99 bytes of the expected size.
bool SizeWithinTolerance(int64_t expected, int64_t actual);

// Steps of GetOkToPerformAU without its output: the code, its texts and, when
// the size test failed, the three lines it reports.
AuDecision DecideAU(const AuCheckInput& in, const AuSizeSource& sizes);
