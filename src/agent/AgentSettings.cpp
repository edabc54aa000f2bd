// Agent settings and information file readers over an IniAccess, the override
// bytes with their TransientOverrides text, and the agent's time values.
#include "agent/AgentSettings.h"

#include <cstring>

#include "payload/PackX.h"
#include "ui/ZMsgBoxLayout.h"
#include "util/ZSUB.h"

namespace {

const int64_t kSecondsPerDay = 86400;
const int64_t kDay0FromUnix = -25569;  // 30 December 1899 counted from 1 January 1970

// The date of a day counted from 1 January 1970, for the days of the years 1
// to 9999: in 32-bit steps, as DaysFromCivil.
void CivilFromDays(int32_t z, DateTime& out) {
  // The day count is shifted so that day 0 is 1 March of year 0, which puts each leap day at the
  // end of its internal year. era counts whole 400-year cycles of 146097 days and rounds down for
  // negative days. Example for z = 0: z becomes 719468, era 4, doe 135080, yoe 369, doy 306, mp
  // 10, d 1, m 1, year 369 + 1600 + 1 = 1970, so 1 January 1970.
  z += 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int32_t doe = z - era * 146097;
  // The year within the cycle is 0 to 399. Dividing by 1460, 36524 and 146096 takes out the leap
  // days counted so far, so that a plain division by 365 is right.
  const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, 0 to 11. Five months hold 153 days, which gives the month start
  // (153 * mp + 2) / 5.
  const int32_t mp = (5 * doy + 2) / 153;
  const int32_t d = doy - (153 * mp + 2) / 5 + 1;
  const int32_t m = mp < 10 ? mp + 3 : mp - 9;
  // The internal year starts in March, so January and February (m <= 2) belong to the following
  // calendar year.
  out.year = yoe + era * 400 + (m <= 2);
  out.month = m;
  out.day = d;
}

const char kOriginalSetup[] = "OriginalSetup";
const char kNewSetup[] = "NewSetup";

struct TextDefault {
  const char* key;
  const char* text;
};
// The [AutoUpdate] texts that have a built-in wording; the others are written
// by the installer engine and read as empty when it did not.
const TextDefault kAutoUpdateDefaults[] = {
    {"s3", "File Download Aborted!"},     {"s4", "File not Found!"},
    {"s5", "Unable to Download File!"},   {"s31", "Downloading INFO File..."},
    {"s32", "Downloading UPDATE File..."}, {"s33", "Downloading INFORM File..."},
    {"s34", "New Version"},               {"s35", "Download"},
};

// The default is used when no reader is bound, when the file name is empty, or when the key is
// present but empty, so an empty value in the file can never replace a built-in default.
std::string ReadValue(const IniAccess& ini, const std::string& file, const char* section, const char* key,
                      const char* def) {
  std::string v;
  if (ini.read && !file.empty()) v = ini.read(file, section, key, def);
  if (v.empty()) v = def;
  return v;
}

int64_t ReadInteger(const IniAccess& ini, const std::string& file, const char* section, const char* key,
                    int64_t def) {
  // An empty default is passed down so that a missing or empty key reaches StrToInt64Def as empty
  // text and falls back to def.
  return StrToInt64Def(ReadValue(ini, file, section, key, ""), def);
}

}  // namespace

AgentOverrides Overrides;

// ---- Time values ----

int64_t AgentTimeFromDateTime(const DateTime& d, int milliseconds) {
  // Subtracting the negative offset counts days from 30 December 1899. Example: 1 January 1970
  // 12:00:00 gives 25569 days, and 25569 * 86400 + 43200 = 2209204800.
  const int64_t days = DaysFromCivil(d.year, d.month, d.day) - kDay0FromUnix;
  // 500 to 999 milliseconds add one second. The carry into the next minute, hour or day follows
  // from the plain sum: 23:59:59 with 700 ms gives the first second of the next day.
  return days * kSecondsPerDay + int64_t(d.hour) * 3600 + int64_t(d.minute) * 60 + d.second +
         (milliseconds >= 500 ? 1 : 0);
}

DateTime DateTimeFromAgentTime(int64_t t) {
  // These are computed once. kFirstDay is 1 January of year 1 counted from 30 December 1899, which
  // is negative, and kLast is 31 December 9999 23:59:59.
  static const int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kDay0FromUnix;
  static const int64_t kFirst = kFirstDay * kSecondsPerDay;
  static const int64_t kLast = AgentTimeFromDateTime(DateTime{9999, 12, 31, 23, 59, 59});
  // Times outside the range become its first or last second, so CivilFromDays never sees a year
  // below 1 or above 9999.
  t = Clamp64(t, kFirst, kLast);
  // Counted from the first second of the range, the time is never negative,
  // and one unsigned division splits it into days and seconds.
  const uint64_t since = static_cast<uint64_t>(t - kFirst);
  const uint32_t days = static_cast<uint32_t>(since / static_cast<uint64_t>(kSecondsPerDay));
  const int32_t secs = static_cast<int32_t>(since - uint64_t(days) * static_cast<uint64_t>(kSecondsPerDay));
  DateTime d;
  // Adding kDay0FromUnix turns the day count back into days from 1 January 1970, the count that
  // CivilFromDays takes. About 3.65 million days span the whole range, which fits in 32 bits.
  CivilFromDays(static_cast<int32_t>(kFirstDay + kDay0FromUnix + days), d);
  // secs is 0 to 86399, so the hour is 0 to 23.
  d.hour = secs / 3600;
  d.minute = secs / 60 % 60;
  d.second = secs % 60;
  return d;
}

std::string AgentTimeText(int64_t t) { return DateTimeText(DateTimeFromAgentTime(t), ':'); }

// Keeps the low 32 bits as a signed number: 4294967295 gives -1 and 4294967301 gives 5.
int32_t LowHalf(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t r;
  // An overflow can only happen when both operands have the same sign, so the sign of b picks the
  // end: INT64_MAX + 1 gives INT64_MAX.
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// ---- Overrides ----

void AgentOverrides::Reset() {
  for (uint8_t& b : bytes_) b = kUnset;
}

// Override numbers start at 1, so byte index no - 1 is used. Numbers 0 and 9 read as unset.
uint8_t AgentOverrides::Get(int no) const { return no >= 1 && no <= kCount ? bytes_[no - 1] : kUnset; }

void AgentOverrides::Set(int no, int64_t value) {
  // Only the low byte is kept: -1 stores 255, which hands the flag back to the information file,
  // and 257 stores 1.
  if (no >= 1 && no <= kCount) bytes_[no - 1] = static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFF);
}

bool AgentOverrides::Flag(int no, const std::string& fileText) const {
  const uint8_t b = Get(no);
  // With an override set, only the byte 1 gives true; 0, 2 or any other byte gives false.
  return b == kUnset ? FlagFromText(fileText) : b == 1;
}

// Each byte is written as a decimal number followed by '|' after the leading '|', so the text is
// always nine separators around eight numbers.
std::string AgentOverrides::Text() const {
  std::string r = "|";
  for (uint8_t b : bytes_) {
    r += IntToStr(b);
    r += '|';
  }
  return r;
}

// A value outside the byte range is not taken as its low byte: the text comes
// from a command line, and a damaged item must not turn an override on.
void AgentOverrides::Parse(const std::string& text) {
  for (int i = 0; i < kCount; ++i) {
    // Item i here is 0-based. The fallback -1 lies outside 0 to 255, so a missing item leaves its
    // byte as it is.
    const int64_t v = SUB::ItemInt(text, i, -1);
    if (v >= 0 && v <= 255) bytes_[i] = static_cast<uint8_t>(v);
  }
}

// Code 20 maps to override 1 and 25 to 6; overrides 7 and 8 have no code.
int OverrideForAgentMsg(int code) { return code >= 20 && code <= 25 ? code - 19 : 0; }

bool FlagFromText(const std::string& text) { return text == "1"; }

// ---- Files ----

AgentFiles AgentFilesFor(const std::string& exeFolder, const TGFileInfo& own) {
  AgentFiles f;
  f.folder = exeFolder;
  // An empty folder becomes a single backslash. A folder that already ends in '/' is kept without
  // adding anything.
  if (f.folder.empty() || (f.folder.back() != '\\' && f.folder.back() != '/')) f.folder += '\\';
  f.info = f.folder + own.InfoFileName();
  f.settings = f.folder + own.SettingsFileName();
  return f;
}

// ---- Agent settings file ----

std::string TAgentSettings::Read(const char* section, const char* key, const char* def) const {
  return ReadValue(ini_, file_, section, key, def);
}

int64_t TAgentSettings::ReadInt(const char* section, const char* key, int64_t def) const {
  return ReadInteger(ini_, file_, section, key, def);
}

bool TAgentSettings::Write(const std::string& key, const std::string& value) const {
  // Every write goes to [OriginalSetup]. Without a bound writer or a file name the write is not
  // attempted and returns false.
  return ini_.write && !file_.empty() && ini_.write(file_, kOriginalSetup, key, value);
}

bool TAgentSettings::WriteInt(const char* key, int64_t v) const { return Write(key, IntToStr(v)); }

// The number first: a reader that sees only one of the two keys sees the one that counts.
bool TAgentSettings::WriteTime(const char* key, int64_t t) const {
  // Both writes run even when the number fails; for ProbeSecondsLast the text goes under
  // "__ProbeSecondsLast".
  const bool number = WriteInt(key, t);
  const bool text = Write(std::string("__") + key, AgentTimeText(t));
  return number && text;
}

int64_t TAgentSettings::ProbeSecondsInterval() const { return ReadInt(kOriginalSetup, "ProbeSecondsInterval", 0); }
int64_t TAgentSettings::ProbeSecondsLast() const { return ReadInt(kOriginalSetup, "ProbeSecondsLast", 0); }
int64_t TAgentSettings::ReAskSecondsInterval() const { return ReadInt(kOriginalSetup, "ReAskSecondsInterval", 0); }
int64_t TAgentSettings::ReAskSecondsLast() const { return ReadInt(kOriginalSetup, "ReAskSecondsLast", 0); }
int64_t TAgentSettings::VersionOriginal() const { return ReadInt(kOriginalSetup, "VersionOriginal", 0); }
int64_t TAgentSettings::Stamp() const { return ReadInt(kOriginalSetup, "Stamp", 0); }
std::string TAgentSettings::ProgramName() const { return Read(kOriginalSetup, "ProgramName", ""); }

bool TAgentSettings::SetProbeSecondsInterval(int64_t v) const { return WriteInt("ProbeSecondsInterval", v); }
bool TAgentSettings::SetProbeSecondsLast(int64_t t) const { return WriteTime("ProbeSecondsLast", t); }
bool TAgentSettings::SetReAskSecondsInterval(int64_t v) const { return WriteInt("ReAskSecondsInterval", v); }
bool TAgentSettings::SetReAskSecondsLast(int64_t t) const { return WriteTime("ReAskSecondsLast", t); }
bool TAgentSettings::SetVersionOriginal(int32_t v) const { return WriteInt("VersionOriginal", v); }
bool TAgentSettings::SetStamp(int32_t v) const { return WriteInt("Stamp", v); }

std::string TAgentSettings::TargetDir() const { return Read("Directories", "TargetDir", ""); }
std::string TAgentSettings::SharedDir() const { return Read("Directories", "SharedDir", ""); }
std::string TAgentSettings::AuxiliaryDir() const { return Read("Directories", "AuxiliaryDir", ""); }
std::string TAgentSettings::StartUpLink() const { return Read("UnInstall", "StartUpLink", ""); }
std::string TAgentSettings::CheckforNewUpdateLink() const { return Read("UnInstall", "CheckforNewUpdateLink", ""); }

std::string TAgentSettings::BtnText() const { return Read("MsgBox", "BtnText", MsgBoxDefaultButtons); }
std::string TAgentSettings::ErrorCaption() const { return Read("MsgBox", "Error", "Error"); }
std::string TAgentSettings::ConfirmCaption() const { return Read("MsgBox", "Confirm", "Confirm"); }
std::string TAgentSettings::AttentionCaption() const { return Read("MsgBox", "Attention", "Attention"); }
int64_t TAgentSettings::CharSet() const { return ReadInt("MsgBox", "CharSet", 0); }
std::string TAgentSettings::FontName() const { return Read("MsgBox", "FontName", "Tahoma"); }
int64_t TAgentSettings::FontSize() const { return ReadInt("MsgBox", "FontSize", 8); }

std::string TAgentSettings::Text(const char* key, const char* def) const { return Read("AutoUpdate", key, def); }

std::string TAgentSettings::Text(const char* key) const {
  // The key is compared with strcmp, so it must not be null.
  for (const TextDefault& t : kAutoUpdateDefaults)
    if (std::strcmp(key, t.key) == 0) return Text(key, t.text);
  return Text(key, "");
}

// ---- Information file ----

std::string TAgentInfoFile::Read(const char* section, const char* key, const char* def) const {
  return ReadValue(ini_, file_, section, key, def);
}

int64_t TAgentInfoFile::ReadInt(const char* section, const char* key, int64_t def) const {
  return ReadInteger(ini_, file_, section, key, def);
}

// The file is not read while an override decides.
bool TAgentInfoFile::ReadFlag(const char* key, int overrideNo) const {
  // Any byte other than 255 decides the flag, and only 1 makes it true. Override number 0 skips
  // the overrides altogether.
  if (overrideNo != 0 && ov_->Get(overrideNo) != AgentOverrides::kUnset) return ov_->Get(overrideNo) == 1;
  // A missing key reads as "0", so the flag is false.
  return FlagFromText(Read(kNewSetup, key, "0"));
}

std::string TAgentInfoFile::DownloadURL_UPDATE() const { return Read(kNewSetup, "DownloadURL_UPDATE", ""); }
std::string TAgentInfoFile::NameOfUpdateFile() const { return Read(kNewSetup, "NameOfUpdateFile", ""); }
int64_t TAgentInfoFile::SizeOfUpdateFile() const { return ReadInt(kNewSetup, "SizeOfUpdateFile", 0); }
bool TAgentInfoFile::RequestConfirmationBeforeDownload() const {
  return ReadFlag("RequestConfirmationBeforeDownload", ovConfirmDownload);
}
bool TAgentInfoFile::RequestConfirmationBeforeDownloadForce() const {
  return ReadFlag("RequestConfirmationBeforeDownloadForce", ovConfirmDownloadForce);
}
bool TAgentInfoFile::RequestConfirmationBeforeInstall() const {
  return ReadFlag("RequestConfirmationBeforeInstall", ovConfirmInstall);
}
bool TAgentInfoFile::RequestConfirmationBeforeInstallForce() const {
  return ReadFlag("RequestConfirmationBeforeInstallForce", ovConfirmInstallForce);
}
bool TAgentInfoFile::BackgroundUpdate() const { return ReadFlag("BackgroundUpdate", ovBackgroundUpdate); }
std::string TAgentInfoFile::ShutDownMethod() const { return Read(kNewSetup, "ShutDownMethod", ""); }
bool TAgentInfoFile::RestartProcess() const { return ReadFlag("RestartProcess", ovRestartProcess); }
bool TAgentInfoFile::InformFinish() const { return ReadFlag("InformFinish", ovInformFinish); }
std::string TAgentInfoFile::RunningProcess() const { return Read(kNewSetup, "RunningProcess", ""); }
std::string TAgentInfoFile::ProgramName() const { return Read(kNewSetup, "ProgramName", ""); }
int64_t TAgentInfoFile::VersionNew() const { return ReadInt(kNewSetup, "VersionNew", 0); }
int64_t TAgentInfoFile::Stamp() const { return ReadInt(kNewSetup, "Stamp", 0); }
std::string TAgentInfoFile::ValidVersions() const { return Read(kNewSetup, "ValidVersions", ""); }
// These two flags have no override and are decided by the file alone.
bool TAgentInfoFile::RemoveStartUpShortcut() const { return ReadFlag("RemoveStartUpShortcut", 0); }
bool TAgentInfoFile::RemoveCheckForNewUpdateShortcut() const {
  return ReadFlag("RemoveCheckForNewUpdateShortcut", 0);
}

std::string TAgentInfoFile::Sha256OfUpdateFile() const { return Read(kNewSetup, "Sha256OfUpdateFile", ""); }

// Only the number 1 counts: 2 gives false, and text that does not convert, such as "yes", reads as
// 0 and gives false.
bool TAgentInfoFile::AutoInform() const { return ReadInt("General", "AutoInform", 0) == 1; }

std::string TAgentInfoFile::DownloadURL_INFORM() const { return Read("AutoInform", "DownloadURL_INFORM", ""); }
std::string TAgentInfoFile::NameOfInformFile() const { return Read("AutoInform", "NameOfInformFile", ""); }
int64_t TAgentInfoFile::SizeOfInformFile() const { return ReadInt("AutoInform", "SizeOfInformFile", 0); }
std::string TAgentInfoFile::Sha256OfInformFile() const { return Read("AutoInform", "Sha256OfInformFile", ""); }
// 360 is used when the key is missing or does not convert; the same holds for the height.
int64_t TAgentInfoFile::AutoInformW() const { return ReadInt("AutoInform", "AutoInformW", 360); }
int64_t TAgentInfoFile::AutoInformH() const { return ReadInt("AutoInform", "AutoInformH", 360); }
