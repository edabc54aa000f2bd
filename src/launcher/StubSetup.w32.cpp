// The setup run: payload choice, extraction, the installer engine's start,
// wait and completion atom, shortcut clean-up, the web setup's download and
// the CD-span relaunch.
#include "launcher/StubSetup.h"

#include "launcher/StubUtil.h"
#include "launcher/UnPack.h"
#include "net/InetHTTP.h"
#include "paths/ShellDir.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "ui/ProgressView.h"
#include "ui/ZMsgBox.h"
#include "ui/ZMsgBoxLayout.h"
#include "util/Files.h"
#include "util/Handles.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

// The two product shortcuts an update may ask to remove: their paths come from
// the agent settings file and the permission from the information file, both
// beside the running executable.
struct UninstallLinks {
  std::string startUp, checkForUpdate;

  void Read() {
    if (!OwnFileInfo) return;
    const std::string settings = BesideExe(OwnFileInfo->SettingsFileName());
    startUp = LinkPath(settings, "StartUpLink");
    checkForUpdate = LinkPath(settings, "CheckforNewUpdateLink");
  }

  void RemoveAsAsked() const {
    if (!OwnFileInfo) return;
    const std::string info = BesideExe(OwnFileInfo->InfoFileName());
    RemoveIf(Asked(info, "RemoveStartUpShortcut"), startUp);
    RemoveIf(Asked(info, "RemoveCheckForNewUpdateShortcut"), checkForUpdate);
  }

 private:
  static std::string BesideExe(const std::string& name) {
    std::string path = ExtractFilePath(OwnExePath());
    path += name;
    return path;
  }
  static std::string LinkPath(const std::string& settings, const char* key) {
    return ReadIniString(settings, "UnInstall", key, "");
  }
  static bool Asked(const std::string& info, const char* key) {
    return ReadIniString(info, "NewSetup", key, "0") == "1";
  }
  static void RemoveIf(bool asked, const std::string& link) {
    if (asked && !link.empty() && FileExists(link)) DeleteFileA(link.c_str());
  }
};

// Runs the engine and waits for it and any dialog it leaves open; true when
// the engine deleted the completion atom. exitCode receives the engine's exit
// code when it could be read.
bool RunEngine(const std::string& commandLine, const std::string& token, bool foregroundOp, int32_t& exitCode) {
  const std::string atomName = kCompletionAtomPrefix + token;
  GlobalAddAtomA(atomName.c_str());
  KernelHandle process(StartProgram(commandLine, foregroundOp ? SW_SHOW : SW_HIDE));
  if (MainWindow()) ShowWindow(MainWindow(), SW_HIDE);
  FixedPause(1000);
  WaitProgram(process.get());
  if (process.ok()) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) exitCode = static_cast<int32_t>(code);
  }
  const std::string lingerClass = kLingerClassPrefix + token;
  WaitWhileWindowOfClass(lingerClass);
  FixedPause(1000);
  ATOM atom = GlobalFindAtomA(atomName.c_str());
  if (atom) GlobalDeleteAtom(atom);
  return atom == 0;
}

// A new folder under parent that this process made (never one that was
// already there, whoever made it); empty when none could be made.
std::string MakeOwnFolder(const std::string& parent, const std::string& prefix) {
  const uint64_t seed = ClockMillis() ^ (uint64_t(GetCurrentProcessId()) << 24);
  for (uint64_t i = 0; i < 32; i++) {
    const std::string dir = parent + prefix + IntToStr(RandomIntSeeded(10000000, 99999999, seed + i * 7919));
    if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

// Opens a file for reading with other writers and deleters refused while the
// handle lives, so the file whose token was checked is the file extracted.
KernelHandle LockAgainstWriters(const std::string& path) {
  return KernelHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The agent copy of this web stub, in the working folder under the agent's
// file name, with the stub's file date.
void WriteWebAgentCopy(const std::string& agentName) {
  const std::string exe = OwnExePath();
  std::string image = ReadFilePart(exe, 0, 0);
  if (image.empty() || !MakeAgentImage(image)) {
    DbgPidLn(" ==== no agent copy: the payload header of ", exe, " was not found");
    return;
  }
  SaveAgentCopy(JoinLocalPath(SetupTempFolder(), ExtractFileName(agentName)), image, exe);
}

// A setup run without windows: asked on the command line or by the author.
bool HiddenSetupRun() { return HasSwitch("/hide") || (OwnFileInfo && OwnFileInfo->HiddenSetup()); }

const char kDownloadQuestion[] =
    "<b>INTERNET DOWNLOAD</b><p><p>Zendra will download the Setup File from the Internet...<p>Please make sure "
    "your Internet connection is properly set.<p><p>Continue with Setup?<p><P>Size: <SIZE> MB<P>";

}  // namespace

bool ExtractAndRunEngine(const std::string& folder, const std::string& payloadPath, const std::string& agentName,
                         const std::string& params, bool foregroundOp, int32_t* engineExitCode) {
  bool result = false;
  TGFileInfo info(payloadPath);
  SetFixedPauses(!info.NoPauses());
  if (info.ActivityBar()) ShowActivityBar();
  const int charset = info.Charset();
  SetStatusText(info.LangString("s1", "Extracting Files..."), info.FontName(), info.FontSize(), charset);

  std::string work = folder;
  if (!EnoughTempSpace(work, payloadPath) && FindTempDrive()) {
    std::string alt = AltTempFolder();
    if (!alt.empty()) work = alt;
  }
  DbgWriteLn(foregroundOp ? "========= ForegroundOp=TRUE ==========" : "========= ForegroundOp=FALSE ==========");

  const std::string buttons = info.LangString("BtnText", MsgBoxDefaultButtons);
  if (!foregroundOp || ConfirmTempSpace(work, info, buttons, charset)) {
    const std::string prompt =
        info.LangString("s8", "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue");
    const std::string caption = info.LangString("Attention", "Attention");
    if (foregroundOp && MainWindow()) ShowWindow(MainWindow(), SW_SHOW);
    FixedPause(1000);

    bool checksumOk = false;
    std::string mainProgram;
    ExtractFiles(payloadPath, work, agentName, checksumOk, ShowProgress, prompt, caption, buttons, charset,
                 ForcePrompt(), mainProgram);
    FixedPause(1000);

    if (!mainProgram.empty() && checksumOk) {
      std::string engineName, engineParams;
      SplitMainProgram(mainProgram, params, engineName, engineParams);
      const std::string token = ThreadToken();
      const std::string cmd =
          EngineCommandLine(work, engineName, engineParams, token, OwnExePath(), ThisIs_AutoUpdateProg);
      UninstallLinks links;
      links.Read();
      DbgPidLn(" ==== WinExec(Engine.exe) >>", cmd, "<<");
      int32_t exitCode = 0;
      result = RunEngine(cmd, token, foregroundOp, exitCode);
      if (engineExitCode) *engineExitCode = exitCode;
      if (result) links.RemoveAsAsked();
    }
    if (!checksumOk)
      ErrorMsg(0, info.LangString("s7", "Bad CRC!<P>This indicates that your setup file might be corrupted..."),
               info.LangString("Error", "Error"), buttons, charset);
  }
  DropAltTempFolder();
  return result;
}

int32_t RunWebSetup(HWND, const std::string& agentName) {
  if (!OwnFileInfo) return 0;
  if (!agentName.empty()) WriteWebAgentCopy(agentName);
  const std::string fileName = OwnFileInfo->WebFileName();
  std::string baseLocation = OwnFileInfo->WebUrl();
  const std::string exe = OwnExePath(), exeFolder = ExtractFileDir(exe), local = JoinLocalPath(exeFolder, fileName);
  // A web stub saved under the setup file's own name is no copy of that file:
  // taken as one it would pass its own token check and install nothing.
  if (!OwnFileInfo->WebAlways() && FileExists(local) && !SameText(local, exe)) baseLocation = exeFolder;
  int32_t exitCode = 0;
  FetchAndRunSetupFile(SetupTempFolder(), baseLocation, fileName, &exitCode);
  return exitCode;
}

std::string FetchAndRunSetupFile(const std::string& workFolder, const std::string& baseLocation,
                                 const std::string& fileName, int32_t* engineExitCode) {
  if (!OwnFileInfo) return std::string();
  // The texts and fonts are the ones the author gave this stub.
  const TGFileInfo& own = *OwnFileInfo;
  const std::string buttons = own.LangString("BtnText", MsgBoxDefaultButtons);
  const int charset = own.Charset();
  std::string url = baseLocation;
  url += '/';
  url += fileName;
  const bool hidden = HiddenSetupRun();
  std::string error;
  bool downloaded = false;
  std::string fetchFolder;  // made for the download, removed at the end

  std::string setupFile = JoinLocalPath(baseLocation, fileName);
  if (!FileExists(setupFile)) {
    SetStatusText(own.LangString("s10", "Downloading File..."), own.FontName(), own.FontSize(), charset);
    if (own.WebConfirm() && !hidden &&
        !AskYesNo(0, WebQuestionText(own.LangString("s11", kDownloadQuestion), own.WebSize()),
                  own.LangString("Confirm", "Confirm"), buttons, charset, 0))
      error = "!";
    std::string systemText;
    if (!IsInternetConnected(systemText))
      error = NoConnectionText(own.LangString("s12", "No valid Internet Connection.<p>Can not Download File!"),
                               systemText);
    SetTransferAbort(false);
    // Not the shared temporary folder under a fixed name: another program
    // could put its own file there between the check and the run.
    setupFile.clear();
    if (error.empty()) {
      const std::string temp = GetTempDir(true);
      fetchFolder = MakeOwnFolder(temp, "~WEB");
      // The temporary path is not asked again: that could replace the
      // creation's error with its own.
      if (fetchFolder.empty())
        error = FailureText(temp, "Unable to create Directory!<P><P>");
      else
        setupFile = JoinLocalPath(fetchFolder, fileName);
    }
    if (error.empty()) {
      std::string data;
      downloaded = HTTP_DownloadFile_Incremental(hidden ? nullptr : MainWindow(), url, setupFile, error,
                                                 &DownloadProgressBar(), data);
    }
    WaitPumping(0, 300);
    ShowProgress(0, 0, 10, 0, 1, std::string());
    WaitPumping(0, 700);
  }

  KernelHandle lock;
  if (error.empty()) {
    lock = LockAgainstWriters(setupFile);
    if (!lock.ok() && FileExists(setupFile)) {
      error = FailureText(setupFile, "");
    } else {
      TGFileInfo fetched(setupFile);
      if (!fetched.SameWebToken(own)) ErrorPageMessage(setupFile, std::string(), url, error, false, "Bad Secret Token!");
    }
  }
  DbgPidLn(" ==== web setup file " + setupFile + (error.empty() ? " accepted" : " refused: " + error));
  if (error.empty()) ExtractAndRunEngine(workFolder, setupFile, std::string(), OwnParams(), !hidden, engineExitCode);
  lock.Reset();
  if (downloaded) DeleteFileA(setupFile.c_str());
  if (!fetchFolder.empty()) DeleteTree(fetchFolder, true, nullptr);
  if (!error.empty() && error != "!") ErrorMsg(0, error, own.LangString("Error", "Error"), buttons, charset);
  return error;
}


int32_t SetupMain(HWND mainWnd) {
  KillTimer(mainWnd, 1);
  int32_t exitCode = 0;
  std::string agentName;
  if (OwnFileInfo && OwnFileInfo->MakeAgent()) agentName = OwnFileInfo->AgentExeName();
  if (OwnFileInfo && OwnFileInfo->WebSetup()) {
    exitCode = RunWebSetup(mainWnd, agentName);
  } else {
    std::string payload = SwitchValue("/SpanDiskFName1=", "");
    if (payload.empty()) payload = OwnExePath();
    const bool hidden = HiddenSetupRun();
    ExtractAndRunEngine(SetupTempFolder(), payload, agentName, OwnParams(), !hidden, &exitCode);
  }
  DeleteTree(SetupTempFolder(), true, nullptr);
  PostQuitMessage(0);
  return exitCode;
}

bool IsSpanCdLevel1() {
  return OwnFileInfo && OwnFileInfo->CdSpan() && SwitchInt("/SpanCdLvl=", 1) == 1;
}

bool IsSpanCdLevel2() { return SwitchInt("/SpanCdLvl=", 1) == 2; }

void RunSpanCdCopy() {
  const std::string exe = OwnExePath();
  std::string copy = SetupTempFolder();
  copy += "\\Y_";
  copy += ExtractFileName(exe);
  CopyFileA(exe.c_str(), copy.c_str(), FALSE);  // keeps the file time, hence the same SETUP_ folder
  std::string cmd = copy;
  cmd += ' ';
  cmd += SpanCopyParams(OwnParams(), exe);
  WinExec(cmd.c_str(), SW_HIDE);
}
