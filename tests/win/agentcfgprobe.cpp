// Test program for the agent's settings files on disk; prints key=value.
//   agentcfgprobe files AGENTINFO               OwnAgentFiles for a payload with this AgentInfo
//   agentcfgprobe nopayload                     the readers for OwnFileInfo when there is none
//   agentcfgprobe now                           AgentTimeNow and the local clock
//   agentcfgprobe settings FILE                 every reader of the agent settings file
//   agentcfgprobe info FILE OVERRIDES           every reader of the information file, overrides parsed first
//   agentcfgprobe write FILE WHAT VALUE         one writer (probelast, reasklast, probeint, reaskint, version, stamp)
//   agentcfgprobe reread FILE SOURCE            VersionOriginal, then FILE overwritten with SOURCE's bytes, then again
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "agent/AgentSettings.h"
#include "payload/PackX.h"
#include "util/FileIO.h"
#include "util/Files.h"

namespace {

// Every result goes to standard output as one key=value line for the test to parse.
void Put(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }
void PutInt(const char* key, int64_t v) { Put(key, IntToStr(v)); }
// Flags print as "1" or "0".
void PutFlag(const char* key, bool v) { Put(key, v ? "1" : "0"); }

// Calls each settings reader once in a fixed order, so the output keys are stable; the caption
// readers print under the short keys Error, Confirm and Attention, and the loop prints Text for
// seven fixed keys.
void PrintSettings(const TAgentSettings& s) {
  PutInt("ProbeSecondsInterval", s.ProbeSecondsInterval());
  PutInt("ProbeSecondsLast", s.ProbeSecondsLast());
  PutInt("ReAskSecondsInterval", s.ReAskSecondsInterval());
  PutInt("ReAskSecondsLast", s.ReAskSecondsLast());
  PutInt("VersionOriginal", s.VersionOriginal());
  PutInt("Stamp", s.Stamp());
  Put("ProgramName", s.ProgramName());
  Put("TargetDir", s.TargetDir());
  Put("SharedDir", s.SharedDir());
  Put("AuxiliaryDir", s.AuxiliaryDir());
  Put("StartUpLink", s.StartUpLink());
  Put("CheckforNewUpdateLink", s.CheckforNewUpdateLink());
  Put("BtnText", s.BtnText());
  Put("Error", s.ErrorCaption());
  Put("Confirm", s.ConfirmCaption());
  Put("Attention", s.AttentionCaption());
  PutInt("CharSet", s.CharSet());
  Put("FontName", s.FontName());
  PutInt("FontSize", s.FontSize());
  for (const char* key : {"s2", "s3", "s4", "s5", "s21", "s31", "s35"}) Put(key, s.Text(key));
}

// Calls each reader of the information file once in a fixed order, printing flags as 1 or 0 and
// sizes, versions and dimensions as integers.
void PrintInfo(const TAgentInfoFile& i) {
  Put("DownloadURL_UPDATE", i.DownloadURL_UPDATE());
  Put("NameOfUpdateFile", i.NameOfUpdateFile());
  PutInt("SizeOfUpdateFile", i.SizeOfUpdateFile());
  PutFlag("RequestConfirmationBeforeDownload", i.RequestConfirmationBeforeDownload());
  PutFlag("RequestConfirmationBeforeDownloadForce", i.RequestConfirmationBeforeDownloadForce());
  PutFlag("RequestConfirmationBeforeInstall", i.RequestConfirmationBeforeInstall());
  PutFlag("RequestConfirmationBeforeInstallForce", i.RequestConfirmationBeforeInstallForce());
  PutFlag("BackgroundUpdate", i.BackgroundUpdate());
  Put("ShutDownMethod", i.ShutDownMethod());
  PutFlag("RestartProcess", i.RestartProcess());
  PutFlag("InformFinish", i.InformFinish());
  Put("RunningProcess", i.RunningProcess());
  Put("ProgramName", i.ProgramName());
  PutInt("VersionNew", i.VersionNew());
  PutInt("Stamp", i.Stamp());
  Put("ValidVersions", i.ValidVersions());
  PutFlag("RemoveStartUpShortcut", i.RemoveStartUpShortcut());
  PutFlag("RemoveCheckForNewUpdateShortcut", i.RemoveCheckForNewUpdateShortcut());
  PutFlag("AutoInform", i.AutoInform());
  Put("DownloadURL_INFORM", i.DownloadURL_INFORM());
  Put("NameOfInformFile", i.NameOfInformFile());
  PutInt("SizeOfInformFile", i.SizeOfInformFile());
  PutInt("AutoInformW", i.AutoInformW());
  PutInt("AutoInformH", i.AutoInformH());
}

// Dispatches the WHAT argument to one setter and returns that setter's result; an unknown name
// writes nothing and returns false. Version and stamp are narrowed to int32_t before being set.
bool Write(const TAgentSettings& s, const std::string& what, int64_t v) {
  if (what == "probelast") return s.SetProbeSecondsLast(v);
  if (what == "reasklast") return s.SetReAskSecondsLast(v);
  if (what == "probeint") return s.SetProbeSecondsInterval(v);
  if (what == "reaskint") return s.SetReAskSecondsInterval(v);
  if (what == "version") return s.SetVersionOriginal(static_cast<int32_t>(v));
  if (what == "stamp") return s.SetStamp(static_cast<int32_t>(v));
  return false;
}

}  // namespace

// Returns 2 when no command is given, when the command is unknown or when it lacks arguments,
// since each branch checks its count and otherwise falls through to the final return; a handled
// command returns 0.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "files" && argc >= 3) {
    // The TGFileInfo is built over an empty in-memory source, and the AgentInfo from the command
    // line is set on it afterwards.
    const std::string empty;
    MemSource none(empty);
    TGFileInfo own(none);
    own.AgentInfo = argv[2];
    const AgentFiles f = OwnAgentFiles(own);
    Put("folder", f.folder);
    Put("info", f.info);
    Put("settings", f.settings);
    // The readers built from the same info print the file they opened, so the test can compare it
    // with the paths above.
    Put("settingsReader", OwnAgentSettings(own).File());
    Put("infoReader", OwnAgentInfoFile(own).File());
    return 0;
  }
  if (cmd == "nopayload") {
    // The no-argument overloads; "write" reports whether a setter succeeds in that state.
    Put("settings", OwnAgentFiles().settings);
    Put("info", OwnAgentFiles().info);
    PrintSettings(OwnAgentSettings());
    PutFlag("write", OwnAgentSettings().SetProbeSecondsLast(1));
    PutInt("SizeOfUpdateFile", OwnAgentInfoFile().SizeOfUpdateFile());
    return 0;
  }
  if (cmd == "now") {
    // The same time value is printed both raw and as AgentTimeText renders it.
    const int64_t t = AgentTimeNow();
    PutInt("now", t);
    Put("text", AgentTimeText(t));
    return 0;
  }
  if (cmd == "settings" && argc >= 3) {
    PrintSettings(TAgentSettings(argv[2], SystemIni()));
    return 0;
  }
  if (cmd == "info" && argc >= 4) {
    // The overrides are parsed and echoed before the information reader is built and read.
    Overrides.Parse(argv[3]);
    Put("overrides", Overrides.Text());
    PrintInfo(TAgentInfoFile(argv[2], SystemIni()));
    return 0;
  }
  if (cmd == "write" && argc >= 5) {
    // A non-numeric VALUE reaches the setter as 0, since atoll returns 0 when no number is found.
    PutFlag("ok", Write(TAgentSettings(argv[2], SystemIni()), argv[3], std::atoll(argv[4])));
    return 0;
  }
  if (cmd == "reread" && argc >= 4) {
    // One reader object is kept across the overwrite, so "after" shows whether VersionOriginal
    // reflects the file's new bytes or the value read before.
    const TAgentSettings s(argv[2], SystemIni());
    PutInt("before", s.VersionOriginal());
    // Overwritten in place with plain file calls, as another program would.
    PutFlag("replaced", WriteTextFile(argv[2], ReadFilePart(argv[3], 0, 0), 0, nullptr, false));
    PutInt("after", s.VersionOriginal());
    return 0;
  }
  return 2;
}
