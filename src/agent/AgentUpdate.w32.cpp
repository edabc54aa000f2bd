// The update sequence bound to the running agent: its two settings files, the
// message boxes, the process operations, the setup run and the restart.
#include <windows.h>

#include "agent/AgentSettings.h"
#include "agent/AgentUpdate.h"
#include "agent/StubAU.h"
#include "launcher/StubSetup.h"
#include "launcher/StubUtil.h"
#include "paths/Macros.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "proc/Process.h"
#include "ui/ZMsgBox.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

// The box buttons and character set of the agent settings file, read once per update.
std::string g_buttons;
// Both are set by ReadUpdateInput and read by AskUser and TellUser, so boxes get the settings
// file's buttons and character set only after ReadUpdateInput has run; before that they are empty
// and 0.
int g_charset = 0;

bool AskUser(int owner, const std::string& text, const std::string& caption) {
  return AskYesNo(static_cast<uintptr_t>(owner), text, caption, g_buttons, g_charset, 0);
}

void TellUser(int owner, const std::string& text, const std::string& caption) {
  AttentionMsg(static_cast<uintptr_t>(owner), text, caption, g_buttons, g_charset, 0);
}

void Pump(uint32_t ms) { WaitPumping(0, ms); }

// The product's operations match the running program by its full path only.
bool IsRunningByPath(const std::string& path) { return IsProcessRunning(path, true); }
bool CloseByPath(const std::string& path) { return CloseProcessWindow(path, true); }
bool QuitByPath(const std::string& path) { return QuitProcessWindow(path, true); }
bool TerminateByPath(const std::string& path) { return TerminateProcessByPath(path, true); }
void WaitEndByPath(const std::string& path) { WaitForProcessEnd(path, 0, true); }

// The temporary setup folder is deleted whether the setup run succeeded or not, and only then is
// the result returned.
bool RunUpdateSetup(const std::string& setup, const std::string& agentExe, const std::string& params,
                    bool foreground) {
  const bool ok = ExtractAndRunEngine(SetupTempFolder(), setup, agentExe, params, foreground);
  DeleteTree(SetupTempFolder(), true, nullptr);
  return ok;
}

// Writes through a fresh AgentSettingsNow() object rather than anything kept from ReadUpdateInput.
void RecordVersion(int32_t version) { AgentSettingsNow().SetVersionOriginal(version); }

// The result of DeleteFileA is dropped, so a setup file that cannot be deleted stays behind
// without notice.
void DeleteSetupFile(const std::string& path) { DeleteFileA(path.c_str()); }

void StartShown(const std::string& path) {
  // Quoted, so that a folder with blanks cannot be read as a shorter program path.
  if (void* process = StartProgram(Quote(path), SW_SHOW)) CloseHandle(process);
}

// AgentStage is what wm_AgentMsg code 7 returns, so a program asking for the stage sees the value
// set here.
void SetStage(int stage) { AgentStage = stage; }
// Posts only when a listener window and message number were registered through wm_LocalMsg;
// otherwise the notice is dropped.
void Notify(int code, int value) { NotifyListener(static_cast<WPARAM>(code), static_cast<LPARAM>(value)); }

// The agent download tells the user about a failure itself.
bool DownloadUpdateFile(const std::string& folder, const std::string& fileName) {
  std::string errorText;
  // The error text stays local and is discarded; only the true or false result reaches the caller.
  return DownloadFileAU(folder, fileName, AU_UPDATE, errorText);
}

}  // namespace

// Gathers into one value what the update sequence takes from the information file, the agent
// settings file, the agent state and the payload, and loads the box settings as a side effect.
UpdateInput ReadUpdateInput() {
  UpdateInput in;
  const TAgentSettings settings = AgentSettingsNow();
  const TAgentInfoFile info = AgentInfoNow();
  const AgentFiles files = AgentFilesNow();
  in.downloadUrl = info.DownloadURL_UPDATE();
  in.updateFileName = info.NameOfUpdateFile();
  in.programName = info.ProgramName();
  // Only the low half of the stored new version is kept, as HandleAgentMsg also does for code 5.
  in.versionNew = LowHalf(info.VersionNew());
  in.runningProcess = info.RunningProcess();
  in.shutDownMethod = info.ShutDownMethod();
  in.confirmDownload = info.RequestConfirmationBeforeDownload();
  in.confirmDownloadForce = info.RequestConfirmationBeforeDownloadForce();
  in.confirmInstall = info.RequestConfirmationBeforeInstall();
  in.confirmInstallForce = info.RequestConfirmationBeforeInstallForce();
  in.backgroundUpdate = info.BackgroundUpdate();
  in.restartProcess = info.RestartProcess();
  in.informFinish = info.InformFinish();
  in.targetDir = settings.TargetDir();
  in.sharedDir = settings.SharedDir();
  in.auxiliaryDir = settings.AuxiliaryDir();
  static std::string UpdateTexts::*const kTexts[] = {&UpdateTexts::s11, &UpdateTexts::s12, &UpdateTexts::s13,
                                                      &UpdateTexts::s14, &UpdateTexts::s15, &UpdateTexts::s16,
                                                      &UpdateTexts::s17, &UpdateTexts::s18, &UpdateTexts::s19,
                                                      &UpdateTexts::s20};
  // Each index gives the key "s" plus the two digits of 11 + i: i = 0 gives "s11" and i = 9 gives
  // "s20", in the same order as kTexts.
  for (int i = 0; i < 10; i++) {
    const char key[] = {'s', char('0' + (11 + i) / 10), char('0' + (11 + i) % 10), '\0'};
    in.texts.*kTexts[i] = settings.Text(key);
  }
  in.confirmCaption = settings.ConfirmCaption();
  in.attentionCaption = settings.AttentionCaption();
  // A requested check (state 2) does not count here; only state 1, the check running on this tick,
  // does.
  in.manualCheck = ManualCheckState == 1;
  in.agentFolder = files.folder;
  in.agentExeName = AgentExeName();
  in.infoFile = files.info;
  // The box globals are filled on each call, so every update picks up the settings file's current
  // buttons and character set.
  g_buttons = settings.BtnText();
  g_charset = static_cast<int>(settings.CharSet());
  return in;
}

UpdateOps SystemUpdateOps() {
  // Value-initialized, so any member not assigned below stays empty.
  UpdateOps ops = {};
  ops.runLog = WriteRunLog;
  ops.debug = DbgPidLn;
  ops.askYesNo = AskUser;
  ops.attention = TellUser;
  ops.pump = Pump;
  ops.stage = SetStage;
  ops.notify = Notify;
  ops.download = DownloadUpdateFile;
  ops.setInstallFolders = SetInstallFolders;
  ops.expandPath = ExpandMacros;
  ops.isRunning = IsRunningByPath;
  ops.closeWindow = CloseByPath;
  ops.quitWindow = QuitByPath;
  ops.terminate = TerminateByPath;
  ops.waitEnd = WaitEndByPath;
  ops.runSetup = RunUpdateSetup;
  ops.setVersionOriginal = RecordVersion;
  ops.deleteFile = DeleteSetupFile;
  ops.fileExists = FileExists;
  ops.startProgram = StartShown;
  return ops;
}

bool PerformAutoUpdate() {
  // Reading the input first also loads the buttons and character set that AskUser and TellUser
  // need before RunAutoUpdate can show a box.
  const UpdateInput in = ReadUpdateInput();
  return RunAutoUpdate(in, SystemUpdateOps());
}

