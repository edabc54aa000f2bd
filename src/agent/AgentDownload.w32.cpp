// Test mode (a registry switch that holds for one day) and the one download
// routine of the agent: from a drive or network folder or over HTTP, with the
// token test of a fetched setup or inform file and the user-visible failures.
#include "agent/StubAU.h"
#include "agent/AgentSettings.h"
#include "agent/InformFile.h"
#include "agent/StubAURules.h"
#include "net/InetHTTP.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "ui/ProgressView.h"
#include "ui/ZMsgBox.h"
#include "util/FileHash.h"
#include "util/Files.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

const char kTestModeKey[] = "HKEY_CURRENT_USER\\Software\\Morvane\\Zendra\\AutoUpdate";

bool g_testMode = false;        // CheckTestMode: the day's test mode is on
std::string g_testFolder;       // CheckTestMode: TestModeURL
DWORD g_testModeTick = 0;       // CheckTestMode: tick count of the last call

std::string TodayText() { return DateTextDMY(DateTimeFromAgentTime(AgentTimeNow())); }

// s31..s33 have built-in wordings for an empty key.
const char* StatusKey(AUKind kind) { return kind == AU_INFO ? "s31" : kind == AU_UPDATE ? "s32" : "s33"; }

void ShowStatus(const TAgentSettings& settings, AUKind kind) {
  SetStatusText(settings.Text(StatusKey(kind)), settings.FontName(), int(settings.FontSize()),
                int(settings.CharSet()));
}

// A file copied from a folder gets a short progress display when the main
// window shows, so the user sees that something happened.
void CopyAnimation() {
  // Ten steps of 300 ms each, about three seconds, with messages pumped between the steps.
  const std::string none;
  ShowProgress(0, 0, 10, 0, 1, none);
  for (int i = 0; i < 10; i++) {
    ShowProgress(1, 0, 0, 0, 0, none);
    WaitPumping(0, 300);
  }
  ShowProgress(0, 0, 0, 0, 0, none);
}

}  // namespace

bool CheckTestMode(bool force) {
  const DWORD now = GetTickCount();
  // Unsigned subtraction keeps the 30-second test correct across a wrap of the tick count. The
  // tick is stored on every call, so without force the registry is read again only after 30
  // seconds with no call at all.
  if (force || now - g_testModeTick > 30000) {
    const std::string key = kTestModeKey, none;
    const std::string mode = ReadRegString(key, "TestMode", "0", false);
    const std::string date = ReadRegString(key, "TestModeDate", none, false);
    g_testFolder = ReadRegString(key, "TestModeURL", none, false);
    g_testMode = TestModeOn(mode, date, TodayText());
  }
  g_testModeTick = now;
  return g_testMode;
}

std::string TestModeFolder() { return g_testFolder; }

bool AgentTokenMatches(const std::string& localPath, AUKind kind) {
  // A token that does not descramble never matches (Descramble would give
  // a random number text for it).
  if (!OwnFileInfo || (kind != AU_UPDATE && kind != AU_INFORM) || !FileExists(localPath)) return false;
  std::string token;
  // A setup carries its token in its own data and must show the magic; an inform file carries it
  // in the part that SplitInformFile separates out.
  if (kind == AU_UPDATE) {
    TGFileInfo other(localPath);
    if (!other.HasMagic()) return false;
    token = other.AgentToken(false);
  } else {
    token = SplitInformFile(ReadFilePart(localPath, UINT64_MAX, 0)).token();
  }
  return AgentTokensMatch(token, OwnFileInfo->AgentToken(false));
}

bool AgentHashMatches(const std::string& localPath, AUKind kind) {
  const TAgentInfoFile info = AgentInfoNow();
  const std::string expected = kind == AU_UPDATE   ? info.Sha256OfUpdateFile()
                               : kind == AU_INFORM ? info.Sha256OfInformFile()
                                                   : std::string();
  // When no digest is published for the kind, the hash test passes; otherwise the file must be
  // hashed and its digest must match.
  if (expected.empty()) return true;
  std::string digest;
  return FileSha256(localPath, digest) && Sha256TextMatches(expected, digest);
}

void AgentMsgBox(const TAgentSettings& settings, bool error, uintptr_t owner, const std::string& text) {
  const std::string caption = error ? settings.ErrorCaption() : settings.AttentionCaption();
  const std::string buttons = settings.BtnText();
  const int charset = int(settings.CharSet());
  if (error)
    ErrorMsg(owner, text, caption, buttons, charset);
  else
    AttentionMsg(owner, text, caption, buttons, charset);
}

// Fetches the file from folderIn, or from the test folder in test mode. A file reachable by path
// is read and, except for the info kind, copied into the agent folder. Otherwise, only outside
// test mode and with a connection, it is fetched over HTTP with '/' in place of '\'. Returns true
// only for a fetched, non-empty info file, or for a setup or inform file that passes the token and
// hash tests.
bool DownloadFileAU(const std::string& folderIn, const std::string& fileNameIn, AUKind kind,
                    std::string& errorText) {
  bool result = false;
  const std::string none;
  std::string content, localPath;
  errorText.clear();
  const std::string fileName = ExtractFileName(fileNameIn);
  const bool testMode = CheckTestMode(false);
  const std::string folder = testMode ? TestModeFolder() : folderIn;
  std::string source = folder + "\\" + fileName;
  DbgPidLn(" DownloadFileAU: " + source);
  WriteRunLog("TestMode=", BoolText(testMode));
  WriteRunLog("Download START: ", source);

  const TAgentSettings settings = AgentSettingsNow();
  const std::string agentFolder = AgentFilesNow().folder;
  const bool confirmDownload = AgentInfoNow().RequestConfirmationBeforeDownload();
  // The window shows only for an update that asks for confirmation, and only outside a manual
  // check.
  const bool showWindow = kind == AU_UPDATE && confirmDownload && ManualCheckState != 1;
  if (showWindow && MainWindow()) ShowWindow(MainWindow(), SW_SHOW);
  ShowStatus(settings, kind);

  if (FileExists(source)) {
    content = ReadFilePart(source, UINT64_MAX, 0);
    if (kind != AU_INFO && !content.empty()) {
      localPath = agentFolder + fileName;
      WriteTextFile(localPath, content, 0, nullptr, false);
      if (showWindow) CopyAnimation();
    }
  } else if (!testMode && IsInternetConnected()) {
    WaitPumping(0, 500);
    source = folder + "/" + fileName;
    TransferAbort = false;
    // The info file gets no local path, so its content comes back only in content and is written
    // to the agent folder after the checks.
    if (kind != AU_INFO) localPath = agentFolder + fileName;
    HTTP_DownloadFile_Incremental(ManualCheckState == 1 ? MainWindow() : nullptr, source, localPath, errorText,
                                  &DownloadProgressBar(), content, none, none);
    WaitPumping(0, 500);
  }
  if (showWindow && MainWindow()) ShowWindow(MainWindow(), SW_HIDE);
  WriteRunLog("Download END:   ", source);
  if (!errorText.empty()) WriteRunLog("Download ERROR: ", errorText);

  if (kind == AU_INFO) {
    // errorText is read again after ErrorPageMessage, so a text set there makes the result false.
    // The content is written even when the fetch failed.
    if (errorText.empty() && !content.empty()) ErrorPageMessage(none, content, source, errorText, false, "");
    result = errorText.empty() && !content.empty();
    WriteTextFile(agentFolder + fileName, content, 0, nullptr, false);
    // An error text starting with '3' is dropped only after the result is fixed, so the caller
    // sees the failure without a text.
    if (!errorText.empty() && errorText[0] == '3') errorText.clear();
    return result;
  }

  if (errorText.empty()) {
    // A refused file is deleted before the user hears of it: nothing can run it.
    std::string refusal;
    // The token test comes first; its refusal text is built by ErrorPageMessage, while the hash
    // refusal is built here.
    if (!AgentTokenMatches(localPath, kind))
      ErrorPageMessage(localPath, none, source, refusal, false, "Bad Secret Token!");
    else if (!AgentHashMatches(localPath, kind))
      refusal = "Bad SHA-256 of " + fileName + " (" + source + ")!";
    result = refusal.empty();
    if (!result) {
      DeleteFileA(localPath.c_str());
      WriteRunLog("ERROR: ", refusal);
      AgentMsgBox(settings, true, 0, refusal);
    }
  }
  // The failure notice needs the confirmation setting; without it, the error only reaches the run
  // log.
  if (!errorText.empty() && source.size() > 2 && confirmDownload) {
    const std::string message =
        DownloadFailureText(TransferAbort, source, settings.Text("s3"), settings.Text("s4"), settings.Text("s5"));
    WriteRunLog("ATTENTION: ", message);
    AgentMsgBox(settings, false, 0, message);
  }
  return result;
}
