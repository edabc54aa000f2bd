// The agent's two settings files (the ".original" settings file and the
// downloaded information file), its eight in-memory overrides and its time values.
// Nothing is cached: every reader opens its file anew, so a value another
// program wrote is seen at the next read. Missing files read as all defaults.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "util/Utils.h"

class TGFileInfo;

// ---- Time values ----
// Whole seconds since 30 December 1899 00:00 local time.

// Rounded to the nearest whole second (milliseconds from 500 round up).
int64_t AgentTimeFromDateTime(const DateTime& d, int milliseconds = 0);
// The calendar moment of a time value; years are kept within 1 to 9999.
DateTime DateTimeFromAgentTime(int64_t t);
// The readable twin of a time value: "08-DEC-2026 01:02:03".
std::string AgentTimeText(int64_t t);
// Versions and stamps compare as signed 32-bit numbers: the low half of what was read.
int32_t LowHalf(int64_t v);
// a + b, held at the ends of the 64-bit range instead of wrapping.
int64_t AddSaturated(int64_t a, int64_t b);

// ---- Overrides ----
// Eight bytes that other programs set at run time; for a flag that has one,
// 255 lets the information file decide and any other byte replaces the file.

enum AgentOverrideNo {
  ovAskBeforeCheck = 1,   // no key: show the check notice before every check
  ovConfirmDownload,      // RequestConfirmationBeforeDownload
  ovConfirmInstall,       // RequestConfirmationBeforeInstall
  ovBackgroundUpdate,     // BackgroundUpdate
  ovInformFinish,         // InformFinish
  ovRestartProcess,       // RestartProcess
  ovConfirmDownloadForce, // RequestConfirmationBeforeDownloadForce
  ovConfirmInstallForce,  // RequestConfirmationBeforeInstallForce
};

class AgentOverrides {
 public:
  static const int kCount = 8;
  static const uint8_t kUnset = 255;

  AgentOverrides() { Reset(); }
  void Reset();                          // every byte 255
  uint8_t Get(int no) const;             // 255 for a number outside 1..8
  void Set(int no, int64_t value);       // stores the low byte; numbers outside 1..8 are ignored
  bool AskBeforeCheck() const { return Get(ovAskBeforeCheck) == 1; }
  // The flag of a key: the file's text when the override is 255, else the byte.
  bool Flag(int no, const std::string& fileText) const;

  // The TransientOverrides text: "|255|255|255|255|255|255|255|255|" when nothing is set.
  std::string Text() const;
  // Items 1 to 8 of the text (a delimited list) in order; an item that is
  // missing, empty or not a whole number from 0 to 255 keeps the current byte.
  void Parse(const std::string& text);

 private:
  uint8_t bytes_[kCount];
};

// The override a wm_AgentMsg code sets (20..25 -> 1..6); 0 for any other code.
int OverrideForAgentMsg(int code);
// The flag type: true exactly when the text is "1".
bool FlagFromText(const std::string& text);

// The agent's overrides, for the life of the process: set by HandleAgentMsg
// and the /TRANSIENTx= switch, passed on by a restart.
extern AgentOverrides Overrides;

// ---- Files ----

// How settings files are read and written. The Win32 build binds them to the
// profile helpers (ReadIniString, WriteIniString); tests bind files in memory.
// read returns def for a missing key; write returns false on failure.
struct IniAccess {
  std::string (*read)(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& def);
  bool (*write)(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value);
};

struct AgentFiles {
  std::string folder;    // the agent folder, ending in one backslash
  std::string info;      // the information file: folder + file-name part of AgentInfo item 1
  std::string settings;  // the agent settings file: folder + that name without extensions + ".original"
};
// From the folder of the running executable (a backslash is added when missing)
// and the payload's AgentInfo list.
AgentFiles AgentFilesFor(const std::string& exeFolder, const TGFileInfo& own);

// Readers of the agent settings file. Integers are read as signed 64-bit
// decimal text; text that does not convert gives the default. An empty file
// name reads as a missing file and is never written.
class TAgentSettings {
 public:
  TAgentSettings(std::string file, const IniAccess& ini) : file_(std::move(file)), ini_(ini) {}
  const std::string& File() const { return file_; }

  // [OriginalSetup]
  int64_t ProbeSecondsInterval() const;  // 0: once per run; -1: never automatically
  int64_t ProbeSecondsLast() const;      // time value
  int64_t ReAskSecondsInterval() const;  // 0 or less: never ask again
  int64_t ReAskSecondsLast() const;      // time value
  int64_t VersionOriginal() const;       // 0 or less: the file is unusable
  int64_t Stamp() const;
  std::string ProgramName() const;
  // The writers return false when a write failed (callers ignore it). The two
  // time writers write the number, then its readable "__" twin.
  bool SetProbeSecondsInterval(int64_t v) const;
  bool SetProbeSecondsLast(int64_t t) const;
  bool SetReAskSecondsInterval(int64_t v) const;
  bool SetReAskSecondsLast(int64_t t) const;
  bool SetVersionOriginal(int32_t v) const;
  bool SetStamp(int32_t v) const;

  // [Directories]
  std::string TargetDir() const;
  std::string SharedDir() const;
  std::string AuxiliaryDir() const;
  // [UnInstall]
  std::string StartUpLink() const;
  std::string CheckforNewUpdateLink() const;

  // [MsgBox]
  std::string BtnText() const;           // "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|"
  std::string ErrorCaption() const;      // "Error"
  std::string ConfirmCaption() const;    // "Confirm"
  std::string AttentionCaption() const;  // "Attention"
  int64_t CharSet() const;               // 0
  std::string FontName() const;          // "Tahoma"
  int64_t FontSize() const;              // 8

  // [AutoUpdate]: the agent's texts s2..s35; def is returned for a missing or empty key.
  std::string Text(const char* key, const char* def) const;
  // The same with the built-in default of the key (empty for keys without one).
  std::string Text(const char* key) const;

 private:
  std::string Read(const char* section, const char* key, const char* def) const;
  int64_t ReadInt(const char* section, const char* key, int64_t def) const;
  bool Write(const std::string& key, const std::string& value) const;  // in [OriginalSetup]
  bool WriteInt(const char* key, int64_t v) const;
  bool WriteTime(const char* key, int64_t t) const;

  std::string file_;
  IniAccess ini_;
};

// Readers of the information file; the flags that have an override apply it first.
class TAgentInfoFile {
 public:
  TAgentInfoFile(std::string file, const IniAccess& ini, const AgentOverrides& ov = Overrides)
      : file_(std::move(file)), ini_(ini), ov_(&ov) {}
  const std::string& File() const { return file_; }

  // [NewSetup]
  std::string DownloadURL_UPDATE() const;
  std::string NameOfUpdateFile() const;
  int64_t SizeOfUpdateFile() const;
  bool RequestConfirmationBeforeDownload() const;       // override 2
  bool RequestConfirmationBeforeDownloadForce() const;  // override 7
  bool RequestConfirmationBeforeInstall() const;        // override 3
  bool RequestConfirmationBeforeInstallForce() const;   // override 8
  bool BackgroundUpdate() const;                        // override 4
  std::string ShutDownMethod() const;
  bool RestartProcess() const;                          // override 6
  bool InformFinish() const;                            // override 5
  std::string RunningProcess() const;
  std::string ProgramName() const;
  int64_t VersionNew() const;
  int64_t Stamp() const;
  std::string ValidVersions() const;
  bool RemoveStartUpShortcut() const;
  bool RemoveCheckForNewUpdateShortcut() const;
  std::string Sha256OfUpdateFile() const;  // empty: the fetched setup is not hashed

  // [General] AutoInform is exactly 1.
  bool AutoInform() const;

  // [AutoInform]
  std::string DownloadURL_INFORM() const;
  std::string NameOfInformFile() const;
  int64_t SizeOfInformFile() const;
  std::string Sha256OfInformFile() const;  // empty: the fetched inform file is not hashed
  int64_t AutoInformW() const;  // 360
  int64_t AutoInformH() const;  // 360

 private:
  std::string Read(const char* section, const char* key, const char* def) const;
  int64_t ReadInt(const char* section, const char* key, int64_t def) const;
  bool ReadFlag(const char* key, int overrideNo) const;  // overrideNo 0: no override

  std::string file_;
  IniAccess ini_;
  const AgentOverrides* ov_;
};

// ---- Win32 ----

const IniAccess& SystemIni();  // ReadIniString / WriteIniString
int64_t AgentTimeNow();        // the local clock as a time value
// The running agent's files beside its executable, named by its payload.
AgentFiles OwnAgentFiles(const TGFileInfo& own);
TAgentSettings OwnAgentSettings(const TGFileInfo& own);
TAgentInfoFile OwnAgentInfoFile(const TGFileInfo& own);  // with Overrides
// The same for OwnFileInfo; without a payload the paths are empty and every
// read gives its default.
AgentFiles OwnAgentFiles();
TAgentSettings OwnAgentSettings();
TAgentInfoFile OwnAgentInfoFile();
