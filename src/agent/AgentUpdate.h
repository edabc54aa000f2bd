// Installing an offered update: the questions, the shut-down of the running
// product, the update run, the version record and the restart, as one sequence
// over plain values and a table of operations (the Win32 build binds the real
// ones, tests bind a recording world).
#pragma once
#include <cstdint>
#include <string>

// ---- Decisions ----

// What the ShutDownMethod text asks for. The texts are compared exactly,
// letter case included; any other text only waits for the product's end.
enum class ShutDownAction { MessageBox, Close, Quit, Terminate, DontShutDown, WaitOnly };
ShutDownAction ShutDownActionFor(const std::string& method);
// Every method except "Don't Shut Down" waits until the product has ended.
bool ShutDownWaits(ShutDownAction action);

// How a question of the update is put: not at all, as a Yes/No question, or
// as a notice the user can only acknowledge (the Force twin of a question).
enum class QuestionMode { None, AskYesNo, Notice };
// Nothing in a manual check or without the confirmation flag; the Force twin
// alone shows nothing.
QuestionMode UpdateQuestionMode(bool confirm, bool force, bool manualCheck);

// The texts of the [AutoUpdate] section that the update shows (s11..s20).
struct UpdateTexts {
  std::string s11, s12, s13, s14, s15, s16, s17, s18, s19, s20;
};
// s11 followed by s12 (s13 when the install is confirmed too), or s18 (s19)
// with the Force twin; every "PROG_NAME" replaced by the program name.
std::string DownloadQuestionText(const UpdateTexts& t, bool confirmInstall, bool confirmDownloadForce,
                                 const std::string& programName);
// s14, or s20 with the Force twin; "PROG_NAME" replaced.
std::string InstallQuestionText(const UpdateTexts& t, bool confirmInstallForce, const std::string& programName);
// s15 with "PROG_NAME" replaced by the file-name part of the running process.
std::string ShutDownMessageText(const UpdateTexts& t, const std::string& process);

// After the run: nothing, a notice, or the restart question (finish text + s17).
enum class FinishMode { None, Notice, AskRestart };
FinishMode UpdateFinishMode(bool result, bool informFinish, bool manualCheck, bool restart);

// ---- The sequence ----

struct UpdateInput {
  // [NewSetup] of the information file, with the overrides applied
  std::string downloadUrl;      // DownloadURL_UPDATE
  std::string updateFileName;   // NameOfUpdateFile
  std::string programName;      // ProgramName
  int32_t versionNew = 0;       // VersionNew
  std::string runningProcess;   // RunningProcess, macros not yet expanded
  std::string shutDownMethod;   // ShutDownMethod
  bool confirmDownload = false, confirmDownloadForce = false;
  bool confirmInstall = false, confirmInstallForce = false;
  bool backgroundUpdate = false, restartProcess = false, informFinish = false;
  // agent settings file
  std::string targetDir, sharedDir, auxiliaryDir;  // [Directories]
  UpdateTexts texts;                                // [AutoUpdate] s11..s20
  std::string confirmCaption, attentionCaption;     // [MsgBox]
  // the agent
  bool manualCheck = false;   // ManualCheckState is 1
  std::string agentFolder;    // ends in a backslash
  std::string agentExeName;   // AgentInfo item 2
  std::string infoFile;       // full path of the information file
};

// Message-box owner modes used by the update (see ShowMsgBox).
enum { kOwnerHeading = 0, kOwnerPlain = 1, kOwnerNoClose = 2 };

struct UpdateOps {
  void (*runLog)(const std::string& line);
  void (*debug)(const std::string& line);  // one debug-channel line (the process ID is put in front)
  bool (*askYesNo)(int owner, const std::string& text, const std::string& caption);
  void (*attention)(int owner, const std::string& text, const std::string& caption);
  void (*pump)(uint32_t ms);                // wait while dispatching messages
  void (*stage)(int agentStage);
  void (*notify)(int code, int value);      // the listener notice
  bool (*download)(const std::string& url, const std::string& fileName);  // tells the user itself
  void (*setInstallFolders)(const std::string& target, const std::string& shared, const std::string& aux);
  std::string (*expandPath)(const std::string& text);
  bool (*isRunning)(const std::string& path);
  bool (*closeWindow)(const std::string& path);
  bool (*quitWindow)(const std::string& path);
  bool (*terminate)(const std::string& path);
  void (*waitEnd)(const std::string& path);  // without a time limit
  // The update run; the working folder is the runner's own business.
  bool (*runSetup)(const std::string& setupFile, const std::string& agentExeName, const std::string& params,
                   bool foreground);
  void (*setVersionOriginal)(int32_t version);
  void (*deleteFile)(const std::string& path);
  bool (*fileExists)(const std::string& path);
  void (*startProgram)(const std::string& path);  // shown normally
};

// The update from the first question to the restart; true when the update
// setup ran and its engine signalled completion.
bool RunAutoUpdate(const UpdateInput& in, const UpdateOps& ops);

// The debug step line " ==== PerformAutoUpdate-N ====".
std::string UpdateStepLine(int step);
// "/OriginalInfoFile=" and the information file path in double quotes.
std::string OriginalInfoFileSwitch(const std::string& infoFile);

// ---- Win32 ----

// The sequence's inputs from the running agent's two settings files, its
// payload and ManualCheckState.
UpdateInput ReadUpdateInput();
// The real operations: message boxes in the settings file's buttons and
// character set, process operations by full path, the setup run in
// SetupTempFolder (removed afterwards), the version record in the settings file.
UpdateOps SystemUpdateOps();
// The update of the running agent; true when the setup ran and succeeded.
bool PerformAutoUpdate();
