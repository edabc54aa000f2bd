// The setup run: payload choice, extraction, the installer engine's start,
// wait and completion atom, shortcut clean-up, and the CD-span relaunch.
#include "launcher/StubSetup.h"

#include "launcher/StubUtil.h"
#include "launcher/UnPack.h"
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
    const std::string settings = ExtractFilePath(OwnExePath()) + OwnFileInfo->SettingsFileName();
    startUp = ReadIniString(settings, "UnInstall", "StartUpLink", "");
    checkForUpdate = ReadIniString(settings, "UnInstall", "CheckforNewUpdateLink", "");
  }

  void RemoveAsAsked() const {
    if (!OwnFileInfo) return;
    const std::string info = ExtractFilePath(OwnExePath()) + OwnFileInfo->InfoFileName();
    RemoveIf(ReadIniString(info, "NewSetup", "RemoveStartUpShortcut", "0") == "1", startUp);
    RemoveIf(ReadIniString(info, "NewSetup", "RemoveCheckForNewUpdateShortcut", "0") == "1", checkForUpdate);
  }

 private:
  static void RemoveIf(bool asked, const std::string& link) {
    if (asked && !link.empty() && FileExists(link)) DeleteFileA(link.c_str());
  }
};

// Runs the engine and waits for it and any dialog it leaves open; true when
// the engine deleted the completion atom. exitCode receives the engine's exit
// code when it could be read.
bool RunEngine(const std::string& commandLine, const std::string& token, bool foregroundOp, int32_t& exitCode) {
  const std::string atomName = std::string(kCompletionAtomPrefix) + token;
  GlobalAddAtomA(atomName.c_str());
  KernelHandle process(StartProgram(commandLine, foregroundOp ? SW_SHOW : SW_HIDE));
  if (MainWindow()) ShowWindow(MainWindow(), SW_HIDE);
  WaitPumping(0, 1000);
  WaitProgram(process.get());
  if (process.ok()) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) exitCode = static_cast<int32_t>(code);
  }
  const std::string lingerClass = std::string(kLingerClassPrefix) + token;
  while (FindWindowA(lingerClass.c_str(), nullptr)) WaitPumping(0, 100);
  WaitPumping(0, 1000);
  ATOM atom = GlobalFindAtomA(atomName.c_str());
  if (atom) GlobalDeleteAtom(atom);
  return atom == 0;
}

}  // namespace

bool ExtractAndRunEngine(const std::string& folder, const std::string& payloadPath, const std::string& agentName,
                         const std::string& params, bool foregroundOp, int32_t* engineExitCode) {
  bool result = false;
  TGFileInfo info(payloadPath);
  if (info.ActivityBar()) ShowActivityBar();
  SetStatusText(info.LangString("s1", "Extracting Files..."), info.FontName(), info.FontSize(), info.Charset());

  std::string work = folder;
  if (!EnoughTempSpace(work, payloadPath) && FindTempDrive()) {
    std::string alt = AltTempFolder();
    if (!alt.empty()) work = alt;
  }
  DbgWriteLn(std::string("========= ForegroundOp=") + (foregroundOp ? "TRUE" : "FALSE") + " ==========");

  const std::string buttons = info.LangString("BtnText", MsgBoxDefaultButtons);
  if (!foregroundOp || ConfirmTempSpace(work, info)) {
    const std::string prompt =
        info.LangString("s8", "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue");
    const std::string caption = info.LangString("Attention", "Attention");
    if (foregroundOp && MainWindow()) ShowWindow(MainWindow(), SW_SHOW);
    WaitPumping(0, 1000);

    bool checksumOk = false;
    std::string mainProgram;
    ExtractFiles(payloadPath, work, agentName, checksumOk, ShowProgress, prompt, caption, buttons, info.Charset(),
                 ForcePrompt(), mainProgram);
    WaitPumping(0, 1000);

    if (!mainProgram.empty() && checksumOk) {
      std::string engineName, engineParams;
      SplitMainProgram(mainProgram, params, engineName, engineParams);
      const std::string token = ThreadToken();
      const std::string cmd =
          EngineCommandLine(work, engineName, engineParams, token, OwnExePath(), ThisIs_AutoUpdateProg);
      UninstallLinks links;
      links.Read();
      DbgPidLn(" ==== WinExec(Engine.exe) >>" + cmd + "<<");
      int32_t exitCode = 0;
      result = RunEngine(cmd, token, foregroundOp, exitCode);
      if (engineExitCode) *engineExitCode = exitCode;
      if (result) links.RemoveAsAsked();
    }
    if (!checksumOk)
      ErrorMsg(0, info.LangString("s7", "Bad CRC!<P>This indicates that your setup file might be corrupted..."),
               info.LangString("Error", "Error"), buttons, info.Charset());
  }
  DropAltTempFolder();
  return result;
}

void RunWebSetup(HWND, const std::string&) {}

int32_t SetupMain(HWND mainWnd) {
  KillTimer(mainWnd, 1);
  int32_t exitCode = 0;
  std::string agentName;
  if (OwnFileInfo && OwnFileInfo->MakeAgent()) agentName = OwnFileInfo->AgentExeName();
  if (OwnFileInfo && OwnFileInfo->WebSetup()) {
    RunWebSetup(mainWnd, agentName);
  } else {
    std::string payload = SwitchValue("/SpanDiskFName1=", "");
    if (payload.empty()) payload = OwnExePath();
    const bool hidden = HasSwitch("/hide") || (OwnFileInfo && OwnFileInfo->HiddenSetup());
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
  const std::string copy = SetupTempFolder() + "\\Y_" + ExtractFileName(exe);
  CopyFileA(exe.c_str(), copy.c_str(), FALSE);  // keeps the file time, hence the same SETUP_ folder
  const std::string cmd = copy + " " + SpanCopyParams(OwnParams(), exe);
  WinExec(cmd.c_str(), SW_HIDE);
}
