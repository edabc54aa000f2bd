// Working folder, temporary-space check, engine start and wait, disk names and
// the texts of the setup run. Pure helpers first, then the Win32 ones.
#pragma once
#include <cstdint>
#include <string>

class TGFileInfo;

// ---- Platform-free ----
std::string FormatMB(double bytes);
// Payload path without a final ".001"; disk n of that base ("X.exe.002").
std::string DiskBaseName(const std::string& payloadPath);
std::string DiskFileName(const std::string& baseName, int disk);
// The disk prompt with every "<DISK_NUM>" (any case) replaced by the plain number.
std::string DiskPromptText(const std::string& prompt, int disk);
// Free space noted per drive C, D, E (0 = unusable); the drive letter to work on.
char ChooseTempDrive(char systemLetter, const double freeCDE[3]);
// The temporary-space question, or empty text when none is needed.
std::string TempSpaceQuestion(bool alwaysAsk, double required, double free, const std::string& folder,
                              const std::string& s2, const std::string& s3, const std::string& s4,
                              const std::string& s5, const std::string& s6);
// Engine file name and parameters from the main program text and the caller's parameters.
void SplitMainProgram(const std::string& mainProgram, const std::string& params, std::string& engineName,
                      std::string& engineParams);
// The engine's command line: folder (one trailing backslash added when missing),
// name, parameters, "/TH_ID=", "/OriginExe=", "/AutoUpdateProg", span switches removed.
std::string EngineCommandLine(const std::string& folder, const std::string& engineName,
                              const std::string& params, const std::string& token, const std::string& exePath,
                              bool autoUpdate);
// Parameters of the temporary copy a CD-spanned setup starts.
std::string SpanCopyParams(const std::string& ownParams, const std::string& exePath);

// ---- Web setup (platform-free) ----
// The download question with every "<SIZE>" (exact case) replaced by the size
// in MB of sizeText read as whole bytes (0 when it is not a number).
std::string WebQuestionText(const std::string& question, const std::string& sizeText);
// The no-connection message: s12, then "<P><P>" and the system's text when there is one.
std::string NoConnectionText(const std::string& s12, const std::string& systemText);
// folder, one backslash (not doubled), name.
std::string JoinLocalPath(const std::string& folder, const std::string& name);
// Turns the whole file of a running web stub into its agent copy: cut at the
// payload's end (a signature after it is void once a byte changes), IsAgent
// set in the header record where it really lies, and a certificate-table
// entry that pointed at the dropped bytes cleared. False (image untouched)
// when no header record is found.
bool MakeAgentImage(std::string& image);

constexpr char kCompletionAtomPrefix[] = "UivfLettiqOrjzNmbtcCjPnhvdf";
constexpr char kLingerClassPrefix[] = ".SDialog_Class_Name.";
constexpr char kSpanDiskKey[] = "HKEY_CURRENT_USER\\Software\\Morvane\\Zendra\\SpanDisk";

// ---- Win32 ----
std::string SetupTempFolder();
bool FindTempDrive();
std::string AltTempFolder();
void DropAltTempFolder();
bool EnoughTempSpace(const std::string& folder, const std::string& payloadPath);
// buttons and charset: the setup's message box texts, as read from reader.
bool ConfirmTempSpace(const std::string& folder, const TGFileInfo& reader, const std::string& buttons, int charset);
// Process handle, or null when the start failed. show: SW_SHOW or SW_HIDE.
void* StartProgram(const std::string& commandLine, int show);
// Returns as soon as the process has ended, dispatching messages meanwhile.
void WaitProgram(void* process);
// Returns once no top-level window of the class exists; wakes on the
// destruction of the window (or the end of its owner), dispatching meanwhile.
void WaitWhileWindowOfClass(const std::string& className);
// The setup's fixed pauses: each pumps messages that long, or, for an
// unattended setup, only dispatches what is queued.
void SetFixedPauses(bool on);
void FixedPause(uint32_t ms);
bool ForcePrompt();
std::string ThreadToken();  // "_" and the main thread's ID
// The message of a failed file operation: subject, "<P><P>", what (may be
// empty) and the system's text of the last error.
std::string FailureText(const std::string& subject, const char* what);
// Writes the agent copy image to path with the file date of dateFrom and
// notes it on the debug channel.
void SaveAgentCopy(const std::string& path, const std::string& image, const std::string& dateFrom);
