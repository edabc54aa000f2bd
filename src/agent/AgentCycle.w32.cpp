// The agent's one-second tick and its check cycle: whether a check is due, the
// check notice, the shot (information file, decision, hand-over) and the
// manual check's feedback to the user.
#include "agent/StubAU.h"
#include "agent/AgentDecide.h"
#include "agent/AgentInform.h"
#include "agent/AgentSettings.h"
#include "agent/AgentUpdate.h"
#include "agent/StubAURules.h"
#include "net/InetHTTP.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "ui/ProgressView.h"
#include "ui/ZMsgBox.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

// The handling below waits while pumping messages, and further timer ticks can arrive during that
// wait; this flag makes those ticks do nothing.
bool g_tickBusy = false;  // a tick is being handled; later ticks return at once
std::string g_sizeQueryError;  // why the last size query could not ask the server; empty when it could

std::string InfoUrl() { return OwnFileInfo ? OwnFileInfo->InfoFileUrl() : std::string(); }

// Asks whether to check now; false when the user answered No.
bool AskCheckNotice() {
  const TAgentSettings settings = AgentSettingsNow();
  const bool testMode = CheckTestMode(true);
  const std::string folder = testMode ? TestModeFolder() : InfoUrl();
  const std::string text = CheckNoticeText(settings.Text("s22"), settings.Text("s23"), settings.Text("s24"), folder,
                                           testMode, settings.ProgramName());
  return AskYesNo(1, text, settings.ConfirmCaption(), settings.BtnText(), int(settings.CharSet()));
}

// The size test's I/O, bound to the file system and the server.
int64_t FileSizeOrNone(const std::string& path) { return FileExists(path) ? int64_t(FileSizeByName(path)) : -1; }
bool Connected() { return IsInternetConnected(); }
// The query error stays in g_sizeQueryError for PerformShot, which turns it into the manual
// check's failure text, and it is also logged here.
int64_t ServerSize(const std::string& url) {
  const int64_t size = HTTP_GetFileSize(url, &g_sizeQueryError);
  if (!g_sizeQueryError.empty()) WriteRunLog("  HttpError=", g_sizeQueryError);
  return size;
}

}  // namespace

// Fills in the values only the cycle knows, lets DecideAU decide, and writes its lines: the size
// failure lines first, then the debug line and the run-log line.
bool GetOkToPerformAU(bool infoOk, int& code, std::string& text) {
  AuCheckInput in = ReadAuCheckInput(AgentSettingsNow(), AgentInfoNow());
  in.infoOk = infoOk;
  in.manualCheck = ManualCheckState == 1;
  in.testMode = CheckTestMode(false);
  in.testModeUrl = TestModeFolder();
  in.now = AgentTimeNow();
  const AuDecision d = DecideAU(in, AuSizeSource{FileSizeOrNone, Connected, ServerSize});
  for (const std::string& line : d.sizeFailureLines)
    if (!line.empty()) WriteRunLog(line);
  code = d.code;
  text = d.text;
  DbgWriteLn(d.debugLine);
  WriteRunLog(d.runLogLine);
  return d.Ok();
}

void JustDownloadInfoFile() {
  NotifyListener(40, 1);
  std::string error;
  DownloadFileAU(InfoUrl(), AgentFilesNow().info, AU_INFO, error);
  NotifyListener(40, 2);
}

void PerformShot() {
  const TAgentSettings settings = AgentSettingsNow();
  DbgWriteLn(" Fire  " + AgentTimeText(AgentTimeNow()));
  CheckTestMode(true);
  AgentStage = 1;
  NotifyListener(40, 1);
  std::string downloadError;
  // Cleared before each shot and read after it, so a size query error from an earlier shot is not
  // reported for this one.
  g_sizeQueryError.clear();
  const bool infoOk = DownloadFileAU(InfoUrl(), AgentFilesNow().info, AU_INFO, downloadError);
  NotifyListener(40, 2);
  // The probe time is stored whether or not the fetch succeeded, so a failed check still waits a
  // full interval before the next automatic one.
  settings.SetProbeSecondsLast(AgentTimeNow());

  bool performed = false;
  int code = 0;
  std::string text;
  if (GetOkToPerformAU(infoOk, code, text)) {
    DbgWriteLn(" ==== PerformShot-1 ====");
    performed = true;
    settings.SetReAskSecondsLast(AgentTimeNow());
    const TAgentInfoFile info = AgentInfoNow();
    // Storing the offer's stamp makes DecideAU stop at auTooEarly for the same stamp until the
    // re-ask interval has passed or a manual check runs.
    settings.SetStamp(LowHalf(info.Stamp()));
    if (info.AutoInform()) {
      PerformAutoInform();
    } else if (PerformAutoUpdate()) {
      ReStartAutoUpdateExe();
    }
    DbgWriteLn(" ==== PerformShot-2 ====");
  }
  // Only a manual check goes on to hide the window and tell the user the outcome; when the update
  // or inform step ran, no box follows.
  if (ManualCheckState != 1) return;

  WaitPumping(0, 1000);
  if (MainWindow()) ShowWindow(MainWindow(), SW_HIDE);
  if (performed) return;
  const bool testMode = CheckTestMode(false);
  std::string reason;
  const bool connected = IsInternetConnected(reason);
  // An offer whose file the server would not even be asked for (a refused
  // certificate, no connection to it) is a failure, not "nothing new".
  if (downloadError.empty() && code == auSizeError) downloadError = g_sizeQueryError;
  DbgWriteLn(" TestMode=" + BoolText(testMode) + " InternetConnected=" + BoolText(connected));
  // Case 1 shows s2 followed by the connection reason, case 2 shows the download error, and any
  // other value shows the s21 attention text.
  switch (ManualCheckReason(testMode, connected, downloadError)) {
    case 1: {
      std::string text = settings.Text("s2");
      if (!reason.empty()) {
        text += "<P><P>";
        text += reason;
      }
      AgentMsgBox(settings, true, 0, text);
      break;
    }
    case 2:
      AgentMsgBox(settings, true, 0, downloadError);
      break;
    default:
      AgentMsgBox(settings, false, 1, settings.Text("s21"));
      break;
  }
}

void AutoUpdateTick(HWND) {
  if (g_tickBusy) return;
  g_tickBusy = true;
  if (InfoOnlyRequest) {
    DbgWriteLn("-------------- JustDownloadInfoFile ---------------");
    InfoOnlyRequest = false;
    JustDownloadInfoFile();
  } else {
    const TAgentSettings settings = AgentSettingsNow();
    SetMsgBoxFont(settings.FontName(), int(settings.FontSize()), int(settings.CharSet()));
    AgentStage = 0;
    // A pending manual request (2) becomes active (1) and resets the count to 0, so the increment
    // below brings it to 1 and the check runs on this tick.
    if (ManualCheckState == 2) ManualCheckState = 1;
    if (ManualCheckState == 1) AutoUpdateTimerCount = 0;
    // A countdown at 0 posts the quit and then drops to -1, where it no longer counts. Example: a
    // countdown of 2 quits on the third tick.
    if (ShutDownCountdown == 0) PostQuitMessage(0);
    if (ShutDownCountdown >= 0) ShutDownCountdown--;
    AutoUpdateTimerCount++;
    DbgWriteLn(" AutoUpdateTimerCount=" + IntToStr(AutoUpdateTimerCount));
    if (AutoUpdateTimerCount > 0) {
      const bool testMode = CheckTestMode(false);
      ShotTimeInput in;
      in.probingEnabled = ProbingEnabled;
      in.checkNowFlag = CheckNowFlag;
      in.testMode = testMode;
      in.probeSecondsInterval = settings.ProbeSecondsInterval();
      in.probeSecondsLast = settings.ProbeSecondsLast();
      in.now = AgentTimeNow();
      int status = ShotTimeStatus(in);
      CheckNowFlag = false;
      DbgWriteLn(" ShotTimeStatus=" + IntToStr(status));
      // Status 2 turns off automatic checks for the rest of the run, even if the user then
      // declines the notice.
      if (status == 2) ProbingEnabled = false;
      if (status > 0 && (ManualCheckState == 1 || Overrides.AskBeforeCheck()) && !AskCheckNotice())
        status = 0;
      if (status > 0) PerformShot();
      if (ManualCheckState == 1) ManualCheckState = 0;
    }
  }
  // PerformShot sets the stage to 1; resetting it here and clearing the guard lets the next tick
  // start fresh.
  AgentStage = 0;
  g_tickBusy = false;
}
