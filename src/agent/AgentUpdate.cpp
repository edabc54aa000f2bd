// The update sequence and its decisions over plain values; every effect on the
// system goes through UpdateOps.
#include "agent/AgentUpdate.h"

#include "util/Utils.h"

namespace {

// The placeholder in the texts that is replaced by the program name, or by the process file name
// in the shut-down message.
const char kProgName[] = "PROG_NAME";

// The numbered step lines mark the sequence on the debug channel.
void Step(const UpdateOps& ops, int step) { ops.debug(UpdateStepLine(step)); }

std::string WithProgramName(const std::string& text, const std::string& name) {
  return ReplaceAll(text, kProgName, name);
}

// Puts a question in the given mode; a notice or no question leaves the answer yes.
bool PutQuestion(QuestionMode mode, const std::string& text, const UpdateInput& in, const UpdateOps& ops) {
  switch (mode) {
    case QuestionMode::AskYesNo:
      return ops.askYesNo(kOwnerHeading, text, in.confirmCaption);
    case QuestionMode::Notice:
      ops.attention(kOwnerNoClose, text, in.attentionCaption);
      return true;
    case QuestionMode::None:
      break;
  }
  // QuestionMode::None breaks out of the switch and ends here, so no question counts as a yes.
  return true;
}

// Shuts the product down as the method says. An empty path names no process:
// there is nothing to show, close or wait for.
void ShutDownProduct(const UpdateInput& in, const UpdateOps& ops, const std::string& process) {
  const ShutDownAction action = ShutDownActionFor(in.shutDownMethod);
  if (process.empty()) {
    ops.runLog("Shut Down Process() - RunningProcess is empty: no process counts as running, no wait");
    Step(ops, 8);
    return;
  }
  if (action == ShutDownAction::MessageBox) {
    const std::string message = ShutDownMessageText(in.texts, process);
    ops.debug("s1=" + message + "<");
    while (ops.isRunning(process)) ops.attention(kOwnerHeading, message, in.attentionCaption);
  }
  Step(ops, 8);
  switch (action) {
    case ShutDownAction::Close:
      ops.closeWindow(process);
      break;
    case ShutDownAction::Quit:
      ops.quitWindow(process);
      break;
    case ShutDownAction::Terminate:
      ops.terminate(process);
      break;
    default:
      break;
  }
  // Every action except DontShutDown waits for the end, including MessageBox and WaitOnly.
  if (ShutDownWaits(action)) ops.waitEnd(process);
}

}  // namespace

ShutDownAction ShutDownActionFor(const std::string& method) {
  // In the order of ShutDownAction.
  static const char* const kMethods[] = {"Issue a Message Box", "Using WM_CLOSE", "Using WM_QUIT",
                                         "Using Terminate Process", "Don't Shut Down"};
  // The index in the table is the enumerator: "Using WM_QUIT" at index 2 gives Quit. Empty or
  // unknown text gives WaitOnly.
  for (int i = 0; i < 5; ++i)
    if (method == kMethods[i]) return static_cast<ShutDownAction>(i);
  return ShutDownAction::WaitOnly;
}

bool ShutDownWaits(ShutDownAction action) { return action != ShutDownAction::DontShutDown; }

QuestionMode UpdateQuestionMode(bool confirm, bool force, bool manualCheck) {
  // A manual check never asks. Otherwise force turns the yes/no question into a notice that cannot
  // be refused.
  if (!confirm || manualCheck) return QuestionMode::None;
  return force ? QuestionMode::Notice : QuestionMode::AskYesNo;
}

std::string DownloadQuestionText(const UpdateTexts& t, bool confirmInstall, bool confirmDownloadForce,
                                 const std::string& programName) {
  std::string second = confirmInstall ? t.s13 : t.s12;
  // Force replaces the second part: with both install confirmation and force set the text is s11 +
  // s19, and without force it is s11 + s13.
  if (confirmDownloadForce) second = confirmInstall ? t.s19 : t.s18;
  return WithProgramName(t.s11 + second, programName);
}

std::string InstallQuestionText(const UpdateTexts& t, bool confirmInstallForce, const std::string& programName) {
  return WithProgramName(confirmInstallForce ? t.s20 : t.s14, programName);
}

std::string ShutDownMessageText(const UpdateTexts& t, const std::string& process) {
  return WithProgramName(t.s15, ExtractFileName(process));
}

FinishMode UpdateFinishMode(bool result, bool informFinish, bool manualCheck, bool restart) {
  // Example: a successful run with InformFinish off but a manual check and no restart gives
  // Notice.
  if (!result || !(informFinish || manualCheck)) return FinishMode::None;
  return restart ? FinishMode::AskRestart : FinishMode::Notice;
}

std::string UpdateStepLine(int step) { return " ==== PerformAutoUpdate-" + IntToStr(step) + " ===="; }

// An info file C:\A\x.info gives /OriginalInfoFile="C:\A\x.info".
std::string OriginalInfoFileSwitch(const std::string& infoFile) { return "/OriginalInfoFile=\"" + infoFile + "\""; }

bool RunAutoUpdate(const UpdateInput& in, const UpdateOps& ops) {
  ops.runLog("PerformAutoUpdate() - START");
  bool result = false;
  Step(ops, 4);

  // Without a download folder or an update file name nothing is asked or fetched, and the result
  // stays false.
  if (!in.downloadUrl.empty() && !in.updateFileName.empty()) {
    Step(ops, 5);
    const std::string downloadQuestion =
        DownloadQuestionText(in.texts, in.confirmInstall, in.confirmDownloadForce, in.programName);
    const QuestionMode downloadMode = UpdateQuestionMode(in.confirmDownload, in.confirmDownloadForce, in.manualCheck);
    bool proceed = PutQuestion(downloadMode, downloadQuestion, in, ops);
    // The pump runs only when a question or notice was actually shown.
    if (downloadMode != QuestionMode::None) ops.pump(500);

    if (proceed) {
      Step(ops, 6);
      ops.stage(2);
      ops.notify(41, 1);
      const bool downloaded = ops.download(in.downloadUrl, in.updateFileName);
      ops.notify(41, 2);

      const std::string installQuestion = InstallQuestionText(in.texts, in.confirmInstallForce, in.programName);
      // A failed download skips the install question and goes to the branch that deletes the
      // setup.
      proceed = downloaded;
      const QuestionMode installMode = UpdateQuestionMode(in.confirmInstall, in.confirmInstallForce, in.manualCheck);
      if (downloaded && installMode != QuestionMode::None) {
        proceed = PutQuestion(installMode, installQuestion, in, ops);
        ops.pump(100);
      }
      const std::string setup = in.agentFolder + in.updateFileName;

      if (proceed) {
        Step(ops, 7);
        ops.setInstallFolders(in.targetDir, in.sharedDir, in.auxiliaryDir);
        const std::string process = ops.expandPath(in.runningProcess);
        // Whether the process ran is taken before the shut-down, so a restart only applies to a
        // program that was running and has since ended.
        const bool wasRunning = !process.empty() && ops.isRunning(process);
        ops.runLog("Shut Down Process() - START  (" + process + ")  Method: " + in.shutDownMethod);
        ShutDownProduct(in, ops, process);
        Step(ops, 9);
        ops.runLog("Shut Down Process() - END");
        // Only the program that was running, from the path it ran from, is
        // started again, and only when that path names an existing file.
        const bool restart =
            in.restartProcess && wasRunning && !ops.isRunning(process) && ops.fileExists(process);

        ops.stage(3);
        ops.notify(42, 1);
        Step(ops, 10);
        // The last argument is the opposite of BackgroundUpdate.
        result = ops.runSetup(setup, in.agentExeName, OriginalInfoFileSwitch(in.infoFile), !in.backgroundUpdate);
        Step(ops, 11);
        ops.notify(42, 2);

        // The new version is recorded only after a successful setup, but the setup file is deleted
        // either way.
        if (result) ops.setVersionOriginal(in.versionNew);
        ops.deleteFile(setup);

        const std::string finish = WithProgramName(in.texts.s16, in.programName);
        bool answer = true;
        switch (UpdateFinishMode(result, in.informFinish, in.manualCheck, restart)) {
          case FinishMode::AskRestart:
            answer = ops.askYesNo(kOwnerPlain, finish + in.texts.s17, in.confirmCaption);
            break;
          case FinishMode::Notice:
            ops.attention(kOwnerPlain, finish, in.attentionCaption);
            break;
          case FinishMode::None:
            break;
        }
        Step(ops, 12);
        ops.debug(BoolText(restart) + " " + BoolText(answer) + " >" + process + "<");
        // A restart needs both the conditions above and a yes, which stays true in the notice and
        // no-question modes.
        if (restart && answer) ops.startProgram(process);
      } else {
        // A refused install or a failed download leaves no setup file (or
        // part of one) behind either.
        ops.deleteFile(setup);
      }
    }
  }
  Step(ops, 13);
  ops.runLog(std::string("PerformAutoUpdate() - END    Result=") + BoolText(result));
  return result;
}
