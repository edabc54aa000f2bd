// The update sequence against a recorded world: which questions are put, how
// the product is shut down, what the run gets, what is recorded, deleted and
// restarted, and the run-log and debug lines in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/AgentUpdate.h"

namespace {

// ---- The recorded world ----

struct World {
  // set up by a test
  bool productRunning = true;
  // Returned by the file-exists callback whatever path it is given; the restart cases set it false
  // to make the product's file count as gone.
  bool productFileExists = true;
  // Only the close and quit callbacks look at this; the terminate and wait callbacks end the
  // product either way.
  bool closeEnds = true;         // the product obeys WM_CLOSE / WM_QUIT
  // Each note whose text contains "close" decrements this, and the product stops once it reaches
  // zero or below; with the default 2, the second shut-down notice ends it, so "Issue a Message
  // Box" expects exactly two such boxes.
  int boxesUntilUserCloses = 2;  // shut-down message boxes before the user closes the product
  bool downloadOk = true;
  bool engineOk = true;
  std::vector<bool> answers;     // the Yes/No answers in order; missing ones are Yes
  // Handed back by the expand callback for any input text, so the placeholder in runningProcess
  // becomes this path; setting it empty makes the product's path empty.
  std::string expandedProcess = "C:\\Apps\\Product\\Product.exe";
  // recorded
  std::vector<std::string> runLog, debug, boxes, product, notices, events;
  // Starts at 100 and only the version callback overwrites it; a test that still sees 100 after a
  // run shows that no new version was recorded.
  int32_t versionOriginal = 100;
  // Position in answers; it counts every question asked, including those past the end of the list.
  size_t answerNo = 0;
  bool foreground = false;
  std::string setupFile, agentName, params;
};
// The callbacks capture nothing and reach this single global instead, so SetUp and every table
// loop must reset it with World() before each run.
World w;

// events is the one ordered trace that the sequence tests compare as a whole, so each callback
// that matters for order goes through here.
void Event(const std::string& e) { w.events.push_back(e); }

// Aggregate initialisation, so the lambdas must appear in the member order of UpdateOps; each one
// records into w and answers from the world's settings.
const UpdateOps kOps = {
    [](const std::string& l) { w.runLog.push_back(l); },
    [](const std::string& l) { w.debug.push_back(l); },
    [](int owner, const std::string& text, const std::string& caption) {
      // An index past the end of answers gives Yes; for example answers {false} says No to the
      // first question and Yes to every later one.
      bool yes = w.answerNo < w.answers.size() ? w.answers[w.answerNo] : true;
      ++w.answerNo;
      // Recorded as kind, owner and caption, then the text, e.g. "ask0 Confirm: s14 Product"; the
      // tests match these strings exactly.
      w.boxes.push_back("ask" + std::to_string(owner) + " " + caption + ": " + text);
      Event("ask");
      return yes;
    },
    [](int owner, const std::string& text, const std::string& caption) {
      w.boxes.push_back("note" + std::to_string(owner) + " " + caption + ": " + text);
      Event("note");
      // the shut-down box: the user closes the product after some boxes
      if (text.find("close") != std::string::npos && --w.boxesUntilUserCloses <= 0) w.productRunning = false;
    },
    [](uint32_t ms) { Event("pump" + std::to_string(ms)); },
    [](int stage) { w.notices.push_back("stage " + std::to_string(stage)); },
    [](int code, int value) { w.notices.push_back(std::to_string(code) + "," + std::to_string(value)); },
    [](const std::string& url, const std::string& name) {
      Event("download " + url + " " + name);
      return w.downloadOk;
    },
    [](const std::string& t, const std::string& s, const std::string& a) { Event("folders " + t + "|" + s + "|" + a); },
    [](const std::string& text) {
      Event("expand " + text);
      return w.expandedProcess;
    },
    [](const std::string& path) {
      // A lookup with an empty path fails the running test rather than crashing it.
      EXPECT_FALSE(path.empty()) << "an empty path is never looked up";
      return w.productRunning;
    },
    [](const std::string&) {
      w.product.push_back("close");
      // With closeEnds false the product keeps running until the wait callback ends it.
      if (w.closeEnds) w.productRunning = false;
      return true;
    },
    [](const std::string&) {
      w.product.push_back("quit");
      if (w.closeEnds) w.productRunning = false;
      return true;
    },
    [](const std::string&) {
      w.product.push_back("terminate");
      w.productRunning = false;
      return true;
    },
    [](const std::string&) {
      w.product.push_back("wait");
      // The wait is the only callback that can end a product that ignores the close.
      w.productRunning = false;  // the wait has no limit: it returns when the product has ended
    },
    [](const std::string& setup, const std::string& agent, const std::string& params, bool foreground) {
      // The suffix shows whether the product was still running at setup time; only "Don't Shut
      // Down" should produce it.
      Event(std::string("run") + (w.productRunning ? " (product running)" : ""));
      w.setupFile = setup;
      w.agentName = agent;
      w.params = params;
      w.foreground = foreground;
      // The run's result comes only from engineOk, so a failed install is modelled here without
      // touching the product state.
      return w.engineOk;
    },
    [](int32_t v) {
      w.versionOriginal = v;
      Event("version " + std::to_string(v));
    },
    [](const std::string& path) { Event("delete " + path); },
    [](const std::string&) { return w.productFileExists; },
    [](const std::string& path) {
      Event("start " + path);
      // Starting brings the product back to running, which the restart cases check through the
      // "start <path>" event.
      w.productRunning = true;
    },
};

// The text for a download question is texts[0] with PROG_NAME replaced, joined directly to s12,
// s13, s18 or s19, so "s11 PROG_NAME|" + "s12" becomes "s11 Product|s12"; s15 contains "close" so
// the note callback treats it as the shut-down box.
UpdateInput BaseInput() {
  UpdateInput in;
  in.downloadUrl = "http://127.0.0.1:8080/upd/";
  in.updateFileName = "ProductSetup.exe";
  in.programName = "Product";
  in.versionNew = 200;
  // Left with a placeholder on purpose: the expand callback replaces it whole, and the tests check
  // that the expanded path, not this one, reaches the shut-down and start steps.
  in.runningProcess = "<InstallDir>\\Product.exe";
  in.shutDownMethod = "Using WM_CLOSE";
  in.restartProcess = true;
  in.targetDir = "C:\\Apps\\Product";
  in.texts = {"s11 PROG_NAME|", "s12", "s13", "s14 PROG_NAME", "s15 close PROG_NAME", "s16 PROG_NAME", "s17 PROG_NAME",
              "s18", "s19", "s20 PROG_NAME"};
  in.confirmCaption = "Confirm";
  in.attentionCaption = "Attention";
  in.agentFolder = "C:\\Apps\\Agent\\";
  in.agentExeName = "Agent.exe";
  in.infoFile = "C:\\Apps\\Agent\\Product.info";
  return in;
}

bool RunUpdate(const UpdateInput& in) {
  // Answers are consumed from the first question on every run, even when a loop reuses the world.
  w.answerNo = 0;
  return RunAutoUpdate(in, kOps);
}

// Whole-string equality, not a prefix or substring match.
bool Has(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s) return true;
  return false;
}

class AgentUpdate : public ::testing::Test {
 protected:
  // Runs once per TEST_F, not once per case of a table loop.
  void SetUp() override { w = World(); }
};

// ---- Decisions ----

TEST_F(AgentUpdate, ShutDownMethodsMatchExactly) {
  struct Case {
    const char* text;
    ShutDownAction action;
  } cases[] = {
      {"Issue a Message Box", ShutDownAction::MessageBox},
      {"Using WM_CLOSE", ShutDownAction::Close},
      {"Using WM_QUIT", ShutDownAction::Quit},
      {"Using Terminate Process", ShutDownAction::Terminate},
      {"Don't Shut Down", ShutDownAction::DontShutDown},
      {"using WM_CLOSE", ShutDownAction::WaitOnly},
      {"Using WM_Close", ShutDownAction::WaitOnly},
      {"USING TERMINATE PROCESS", ShutDownAction::WaitOnly},
      {"Don't shut down", ShutDownAction::WaitOnly},
      {"Using WM_CLOSE ", ShutDownAction::WaitOnly},
      {" Using WM_QUIT", ShutDownAction::WaitOnly},
      {"", ShutDownAction::WaitOnly},
  };
  // Only the exact method strings choose an action; any difference in case or spacing, or an empty
  // string, gives WaitOnly. ShutDownWaits is expected to be true for every action except
  // DontShutDown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShutDownActionFor(c.text), c.action);
    EXPECT_EQ(ShutDownWaits(ShutDownActionFor(c.text)), c.action != ShutDownAction::DontShutDown);
  }
}

// The table shows that a manual check always gives None, that confirm is needed for any question,
// and that force turns the Yes/No question into a notice.
TEST_F(AgentUpdate, QuestionModeFromFlags) {
  struct Case {
    bool confirm, force, manual;
    QuestionMode mode;
  } cases[] = {
      {false, false, false, QuestionMode::None},   {true, false, false, QuestionMode::AskYesNo},
      {true, true, false, QuestionMode::Notice},   {false, true, false, QuestionMode::None},  // Force alone: nothing
      {true, false, true, QuestionMode::None},     {true, true, true, QuestionMode::None},
      {false, true, true, QuestionMode::None},     {false, false, true, QuestionMode::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.confirm) + std::to_string(c.force) + std::to_string(c.manual));
    EXPECT_EQ(UpdateQuestionMode(c.confirm, c.force, c.manual), c.mode);
  }
}

TEST_F(AgentUpdate, QuestionTexts) {
  UpdateTexts t = {"A PROG_NAME ", "s12", "s13 PROG_NAME", "s14 PROG_NAME", "s15 PROG_NAME", "", "", "s18",
                   "s19", "s20 PROG_NAME"};
  // "A PROG_NAME " becomes "A Ridi " and s12 is appended with no separator, giving "A Ridi s12".
  EXPECT_EQ(DownloadQuestionText(t, false, false, "Ridi"), "A Ridi s12");
  EXPECT_EQ(DownloadQuestionText(t, true, false, "Ridi"), "A Ridi s13 Ridi");
  EXPECT_EQ(DownloadQuestionText(t, false, true, "Ridi"), "A Ridi s18");
  EXPECT_EQ(DownloadQuestionText(t, true, true, "Ridi"), "A Ridi s19");
  EXPECT_EQ(InstallQuestionText(t, false, "Ridi"), "s14 Ridi");
  EXPECT_EQ(InstallQuestionText(t, true, "Ridi"), "s20 Ridi");
  // Only the file name of the path replaces PROG_NAME: "s15 PROG_NAME" with
  // "C:\Apps\Ridi\Ridi.exe" gives "s15 Ridi.exe".
  EXPECT_EQ(ShutDownMessageText(t, "C:\\Apps\\Ridi\\Ridi.exe"), "s15 Ridi.exe");
  // The path is quoted, so the space in "A b" stays inside one switch.
  EXPECT_EQ(OriginalInfoFileSwitch("C:\\A b\\x.info"), "/OriginalInfoFile=\"C:\\A b\\x.info\"");
}

TEST_F(AgentUpdate, FinishMode) {
  // With the first argument false the result is None whatever the other three are.
  EXPECT_EQ(UpdateFinishMode(false, true, true, true), FinishMode::None);  // the question belongs to success
  EXPECT_EQ(UpdateFinishMode(true, false, false, true), FinishMode::None);
  EXPECT_EQ(UpdateFinishMode(true, true, false, true), FinishMode::AskRestart);
  EXPECT_EQ(UpdateFinishMode(true, false, true, false), FinishMode::Notice);  // manual: shown without InformFinish
  EXPECT_EQ(UpdateFinishMode(true, true, false, false), FinishMode::Notice);
}

// ---- The sequence ----

TEST_F(AgentUpdate, QuestionsInEveryCombination) {
  // d = ConfirmDownload, D = its Force twin, i = ConfirmInstall, I = its Force twin, m = manual check
  struct Case {
    const char* flags;
    std::vector<std::string> boxes;
  } cases[] = {
      {"", {}},
      {"d", {"ask0 Confirm: s11 Product|s12"}},
      {"di", {"ask0 Confirm: s11 Product|s13", "ask0 Confirm: s14 Product"}},
      {"dD", {"note2 Attention: s11 Product|s18"}},
      {"dDi", {"note2 Attention: s11 Product|s19", "ask0 Confirm: s14 Product"}},
      {"dDiI", {"note2 Attention: s11 Product|s19", "note2 Attention: s20 Product"}},
      {"D", {}},
      {"DI", {}},
      {"i", {"ask0 Confirm: s14 Product"}},
      {"iI", {"note2 Attention: s20 Product"}},
      {"I", {}},
      {"dDiIm", {}},
      {"dim", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // SetUp ran only once for the whole table, so each case starts its own world here.
    w = World();
    UpdateInput in = BaseInput();
    const std::string f = c.flags;
    in.confirmDownload = f.find('d') != std::string::npos;
    in.confirmDownloadForce = f.find('D') != std::string::npos;
    in.confirmInstall = f.find('i') != std::string::npos;
    in.confirmInstallForce = f.find('I') != std::string::npos;
    in.manualCheck = f.find('m') != std::string::npos;
    const bool result = RunUpdate(in);
    // the finish notice of a manual check comes last; the questions come before it
    std::vector<std::string> boxes = w.boxes;
    // A manual check puts no download or install questions; its only box is the finish question,
    // which is stripped before the table's boxes are compared.
    if (in.manualCheck) {
      ASSERT_EQ(boxes.size(), 1u);
      // s16 has PROG_NAME replaced and s17 is appended unchanged, giving "s16 Products17
      // PROG_NAME".
      EXPECT_EQ(boxes[0], "ask1 Confirm: s16 Products17 PROG_NAME");
      boxes.clear();
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_TRUE(result);
    // a pause follows each question that was put: 500 ms after the download's, 100 ms after the install's
    const bool askedDownload = in.confirmDownload && !in.manualCheck;
    const bool askedInstall = in.confirmInstall && !in.manualCheck;
    EXPECT_EQ(Has(w.events, "pump500"), askedDownload);
    EXPECT_EQ(Has(w.events, "pump100"), askedInstall);
  }
}

TEST_F(AgentUpdate, NoToTheDownloadQuestionDownloadsNothing) {
  UpdateInput in = BaseInput();
  in.confirmDownload = true;
  w.answers = {false};
  EXPECT_FALSE(RunUpdate(in));
  // A No to the download question ends the run before the download, so no stage or code notices
  // are sent.
  EXPECT_EQ(w.events, (std::vector<std::string>{"ask", "pump500"}));
  EXPECT_TRUE(w.notices.empty());
  EXPECT_EQ(w.runLog, (std::vector<std::string>{"PerformAutoUpdate() - START", "PerformAutoUpdate() - END    Result=FALSE"}));
  // The debug trace jumps from step 5 to the closing step 13.
  EXPECT_EQ(w.debug, (std::vector<std::string>{UpdateStepLine(4), UpdateStepLine(5), UpdateStepLine(13)}));
}

TEST_F(AgentUpdate, NoToTheInstallQuestionShutsNothingDownAndDeletesTheSetup) {
  UpdateInput in = BaseInput();
  in.confirmInstall = true;
  w.answers = {false};
  EXPECT_FALSE(RunUpdate(in));
  // The setup is downloaded before the install question and deleted after the No, with no
  // shut-down call in between.
  EXPECT_EQ(w.events, (std::vector<std::string>{"download http://127.0.0.1:8080/upd/ ProductSetup.exe", "ask", "pump100",
                                                "delete C:\\Apps\\Agent\\ProductSetup.exe"}));
  EXPECT_TRUE(w.product.empty());
  EXPECT_EQ(w.versionOriginal, 100);
}

TEST_F(AgentUpdate, FailedDownloadAsksNothingMoreAndShutsNothingDown) {
  UpdateInput in = BaseInput();
  in.confirmInstall = true;
  w.downloadOk = false;  // also a setup with another build's token
  EXPECT_FALSE(RunUpdate(in));
  EXPECT_TRUE(w.boxes.empty());
  EXPECT_TRUE(w.product.empty());
  EXPECT_TRUE(w.productRunning);
  EXPECT_FALSE(Has(w.events, "run"));
  EXPECT_TRUE(Has(w.events, "delete C:\\Apps\\Agent\\ProductSetup.exe"));
  // Recorded as a "stage n" line followed by two "code,value" lines from the notice callbacks.
  EXPECT_EQ(w.notices, (std::vector<std::string>{"stage 2", "41,1", "41,2"}));
  EXPECT_EQ(w.runLog.back(), "PerformAutoUpdate() - END    Result=FALSE");
}

TEST_F(AgentUpdate, MissingAddressOrFileNameEndsAtOnce) {
  // which 0 clears the address and which 1 the file name; either way the run ends before any
  // callback, leaving only steps 4 and 13.
  for (int which = 0; which < 2; ++which) {
    w = World();
    UpdateInput in = BaseInput();
    in.confirmDownload = true;
    (which ? in.updateFileName : in.downloadUrl).clear();
    EXPECT_FALSE(RunUpdate(in));
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(w.debug, (std::vector<std::string>{UpdateStepLine(4), UpdateStepLine(13)}));
  }
}

TEST_F(AgentUpdate, EveryShutDownMethod) {
  struct Case {
    const char* method;
    bool closeEnds;
    std::vector<std::string> product;
    // Counts the notes matching the shut-down text exactly, so other notes don't add to it.
    int shutDownBoxes;
    bool runsWhileProductRuns;
  } cases[] = {
      {"Issue a Message Box", true, {"wait"}, 2, false},
      {"Using WM_CLOSE", true, {"close", "wait"}, 0, false},
      {"Using WM_CLOSE", false, {"close", "wait"}, 0, false},  // ignores the close: the wait has no limit
      {"Using WM_QUIT", true, {"quit", "wait"}, 0, false},
      {"Using Terminate Process", true, {"terminate", "wait"}, 0, false},
      {"Don't Shut Down", true, {}, 0, true},
      {"using wm_close", true, {"wait"}, 0, false},
      {"", true, {"wait"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    w = World();
    // Only the WM_CLOSE rows and the close/quit callbacks depend on this.
    w.closeEnds = c.closeEnds;
    UpdateInput in = BaseInput();
    in.shutDownMethod = c.method;
    EXPECT_TRUE(RunUpdate(in));
    EXPECT_EQ(w.product, c.product);
    int shutDownBoxes = 0;
    for (const std::string& b : w.boxes)
      if (b == "note0 Attention: s15 close Product.exe") ++shutDownBoxes;
    EXPECT_EQ(shutDownBoxes, c.shutDownBoxes);
    EXPECT_EQ(Has(w.events, "run (product running)"), c.runsWhileProductRuns);
    // The debug line "s1=" + message + "<" appears only when the shut-down box was shown.
    EXPECT_EQ(Has(w.debug, "s1=s15 close Product.exe<"), c.shutDownBoxes > 0);
    EXPECT_TRUE(Has(w.runLog, std::string("Shut Down Process() - START  (C:\\Apps\\Product\\Product.exe)  Method: ") +
                                  c.method));
    // restarted only when it had been shut down
    EXPECT_EQ(Has(w.events, "start C:\\Apps\\Product\\Product.exe"), !c.runsWhileProductRuns);
  }
}

TEST_F(AgentUpdate, SuccessfulUpdateInOrder) {
  UpdateInput in = BaseInput();
  in.informFinish = true;
  EXPECT_TRUE(RunUpdate(in));
  // Order of a full run: download, folder setup with targetDir and two empty parts, expansion of
  // the running process, the setup run, the new version, deletion of the setup, the restart
  // question (informFinish) and the restart.
  EXPECT_EQ(w.events, (std::vector<std::string>{
                          "download http://127.0.0.1:8080/upd/ ProductSetup.exe",
                          "folders C:\\Apps\\Product||",
                          "expand <InstallDir>\\Product.exe",
                          "run",
                          "version 200",
                          "delete C:\\Apps\\Agent\\ProductSetup.exe",
                          "ask",
                          "start C:\\Apps\\Product\\Product.exe",
                      }));
  EXPECT_EQ(w.boxes.back(), "ask1 Confirm: s16 Products17 PROG_NAME");  // s17 keeps PROG_NAME
  EXPECT_EQ(w.setupFile, "C:\\Apps\\Agent\\ProductSetup.exe");
  EXPECT_EQ(w.agentName, "Agent.exe");
  // The parameters come from OriginalInfoFileSwitch(infoFile), the same quoting checked in
  // QuestionTexts.
  EXPECT_EQ(w.params, "/OriginalInfoFile=\"C:\\Apps\\Agent\\Product.info\"");
  // Foreground because backgroundUpdate is left unset.
  EXPECT_TRUE(w.foreground);
  EXPECT_EQ(w.notices, (std::vector<std::string>{"stage 2", "41,1", "41,2", "stage 3", "42,1", "42,2"}));
  EXPECT_EQ(w.runLog, (std::vector<std::string>{
                          "PerformAutoUpdate() - START",
                          "Shut Down Process() - START  (C:\\Apps\\Product\\Product.exe)  Method: Using WM_CLOSE",
                          "Shut Down Process() - END",
                          "PerformAutoUpdate() - END    Result=TRUE",
                      }));
  std::vector<std::string> steps;
  for (int s = 4; s <= 12; ++s) steps.push_back(UpdateStepLine(s));
  // Between steps 12 and 13 comes a line of two TRUE/FALSE words and the expanded path in > <;
  // here both are TRUE.
  steps.push_back("TRUE TRUE >C:\\Apps\\Product\\Product.exe<");
  steps.push_back(UpdateStepLine(13));
  EXPECT_EQ(w.debug, steps);
}

TEST_F(AgentUpdate, BackgroundUpdateRunsHidden) {
  UpdateInput in = BaseInput();
  in.backgroundUpdate = true;
  EXPECT_TRUE(RunUpdate(in));
  EXPECT_FALSE(w.foreground);
}

TEST_F(AgentUpdate, NoToTheRestartQuestionLeavesTheProductDown) {
  UpdateInput in = BaseInput();
  in.informFinish = true;
  // The restart question is the only question in this run, so the single No goes to it.
  w.answers = {false};
  EXPECT_TRUE(RunUpdate(in));
  EXPECT_FALSE(Has(w.events, "start C:\\Apps\\Product\\Product.exe"));
  // The second word changes to FALSE with the No.
  EXPECT_TRUE(Has(w.debug, "TRUE FALSE >C:\\Apps\\Product\\Product.exe<"));
}

TEST_F(AgentUpdate, FailedRunKeepsTheVersionDeletesTheSetupAndRestartsWithoutAQuestion) {
  UpdateInput in = BaseInput();
  in.informFinish = true;
  w.engineOk = false;
  EXPECT_FALSE(RunUpdate(in));
  // A failed run records no version, puts no finish question, yet still deletes the setup and
  // starts the product again.
  EXPECT_EQ(w.versionOriginal, 100);
  EXPECT_TRUE(w.boxes.empty());
  EXPECT_TRUE(Has(w.events, "delete C:\\Apps\\Agent\\ProductSetup.exe"));
  EXPECT_TRUE(Has(w.events, "start C:\\Apps\\Product\\Product.exe"));
  EXPECT_EQ(w.runLog.back(), "PerformAutoUpdate() - END    Result=FALSE");
}

TEST_F(AgentUpdate, RestartNeedsTheRunningProgramAndItsFile) {
  struct Case {
    const char* name;
    bool restartProcess, running, fileExists, manual;
    bool started;
    const char* finishBox;
  } cases[] = {
      {"restart", true, true, true, false, true, ""},
      {"RestartProcess off", false, true, true, false, false, ""},
      {"was not running", true, false, true, false, false, ""},
      {"the file is gone", true, true, false, false, false, ""},
      {"manual: question", true, true, true, true, true, "ask1 Confirm: s16 Products17 PROG_NAME"},
      {"manual, not running: notice", true, false, true, true, false, "note1 Attention: s16 Product"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w = World();
    w.productRunning = c.running;
    w.productFileExists = c.fileExists;
    UpdateInput in = BaseInput();
    in.restartProcess = c.restartProcess;
    in.manualCheck = c.manual;
    EXPECT_TRUE(RunUpdate(in));
    EXPECT_EQ(Has(w.events, "start C:\\Apps\\Product\\Product.exe"), c.started);
    // The last box, or empty when none was shown.
    EXPECT_EQ(w.boxes.empty() ? std::string() : w.boxes.back(), c.finishBox);
  }
}

TEST_F(AgentUpdate, EmptyRunningProcessCountsAsNotRunning) {
  for (const char* method : {"Issue a Message Box", "Using WM_CLOSE", "Using Terminate Process", "other"}) {
    SCOPED_TRACE(method);
    w = World();
    // The expand callback returns an empty path too, so the empty process reaches the shut-down
    // step.
    w.expandedProcess = "";
    UpdateInput in = BaseInput();
    in.runningProcess = "";
    in.shutDownMethod = method;
    EXPECT_TRUE(RunUpdate(in));
    // An empty path counts as not running, so no box, no shut-down call and no restart follow,
    // whichever method is set.
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_TRUE(w.product.empty());
    EXPECT_FALSE(Has(w.events, "start "));
    // The run log's second to fourth lines are the shut-down start with an empty path, the
    // empty-process line and the shut-down end.
    EXPECT_EQ(w.runLog[1], std::string("Shut Down Process() - START  ()  Method: ") + method);
    EXPECT_EQ(w.runLog[2], "Shut Down Process() - RunningProcess is empty: no process counts as running, no wait");
    EXPECT_EQ(w.runLog[3], "Shut Down Process() - END");
    // The first word is FALSE here and the path between > and < is empty.
    EXPECT_TRUE(Has(w.debug, "FALSE TRUE ><"));
  }
}

}  // namespace
