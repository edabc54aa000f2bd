// Program entry: opens the payload of its own executable, starts the run log,
// chooses one of the five paths and ends with the exit code that path left.
#include <windows.h>

#include "driver/Stub.h"
#include "driver/StubGlob.h"
#include "driver/StubWin.h"
#include "agent/StubAU.h"
#include "launcher/StubSetup.h"
#include "payload/LangRes0.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "payload/PeImage.h"
#include "util/Files.h"
#include "util/Process.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"


// A stub with nothing appended has no work; anything appended without a
// readable header is a damaged setup, which the setup run reports.
static bool IsBareStub() {
  if (OwnFileInfo->HasMagic()) return false;
  BinFile f;
  if (!f.Open(OwnExePath())) return false;
  uint64_t imageEnd = PeImageEnd(f);
  return imageEnd > 0 && f.Size() <= imageEnd;
}

static void WriteRunLogFlag(const char* name, bool value) { WriteRunLog(name, BoolText(value)); }

void DoRunStubWin() {
  WriteRunLog("DoRunStubWin() --- Start");
  if (ThisIs_AutoUpdateProg)
    StubClassName = ".AutoUpdate." + RemoveLastExt(ExtractFileName(OwnExePath()));
  else
    StubClassName = OwnExePath();
  // A window class name holds at most 256 characters; a deeper setup path
  // keeps its tail, which still tells two setups apart in practice.
  if (StubClassName.size() > 255) StubClassName.erase(0, StubClassName.size() - 255);

  bool xRunning = X_ExeIsRunning();
  WriteRunLogFlag("X_ExeIsRunning=", xRunning);
  WriteRunLogFlag("ThisIs_Plain_AutoUpdate_Exe=", ThisIs_Plain_AutoUpdate_Exe());
  WriteRunLogFlag("ThisIs_X_AutoUpdate_Exe=", ThisIs_X_AutoUpdate_Exe());

  if (!FindWindowA(StubClassName.c_str(), nullptr)) {
    if (ThisIs_Plain_AutoUpdate_Exe()) {
      CreateAndRun_X_Exe();
    } else if (ThisIs_X_AutoUpdate_Exe()) {
      WriteRunLog("CheckTestMode");
      CheckTestMode(true);
      // Overrides handed on by a restart survive it.
      ApplyTransientSwitch();
      WriteRunLog("WinMain");
      stub::WinMain();
      WriteRunLog("DeleteMySelf");
      DeleteMySelf(false);
    } else if (IsSpanCdLevel1()) {
      RunSpanCdCopy();
    } else if (IsBareStub()) {
      DbgPidLn(" ==== no payload: nothing to do");
    } else {
      stub::WinMain();
      if (IsSpanCdLevel2()) DeleteMySelf(true);
    }
  }
  if (ThisIs_Plain_AutoUpdate_Exe()) HandleParamOK(xRunning);
  WriteRunLog("DoRunStubWin() --- End");
}

int StubEntry() {
  // Before anything else loads a library or reads a text.
  LoadStartupLibraries();
  BindUserLanguage();
  const std::string cmdLine = OwnCommandLine();
  const std::string exe = OwnExePath();
  DbgPidLn(" ==== STUB START ====> ", cmdLine, "<");

  OpenOwnPayload(exe);
  RunLogEnabled = ThisIs_AutoUpdateProg && OwnFileInfo->RunLog();
  if (ThisIs_X_AutoUpdate_Exe()) SetRunLogIndent(" X ");

  WriteRunLog("");
  WriteRunLog("");
  WriteRunLog("=== START === ", exe);
  WriteRunLog("CommandLine=", cmdLine);
  WriteRunLog("Agent Version=", GetExeVersion());
  DbgPidLn(ThisIs_AutoUpdateProg ? " ==== ThisIs_AutoUpdateProg=TRUE" : " ==== ThisIs_AutoUpdateProg=FALSE");

  DoRunStubWin();

  CloseOwnPayload();
  DbgPidLn(" ==== STUB END ====> ", cmdLine, "<");
  DbgWriteLn();
  WriteRunLog("=== EXIT === ", exe);
  WriteRunLog("");
  return ProcessExitCode;
}
