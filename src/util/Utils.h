// Text, number and date helpers shared by every subsystem (platform-free).
// Positions count from 1 and 0 means "not found"; nothing here throws.
#pragma once
#include <cstdint>
#include <string>

// Blanks are the characters <= ' ' (as the trimming of the system does).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);  // ASCII letters only
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive

// Searching and comparing.
int Pos(const std::string& part, const std::string& text);  // case-sensitive
int PosCI(const std::string& part, const std::string& text);
int PosFrom(const std::string& part, const std::string& text, int start, bool ignoreCase);
int LastPos(const std::string& part, const std::string& text);
bool StartsWith(const std::string& prefix, const std::string& text, bool ignoreCase);
bool EndsWith(const std::string& suffix, const std::string& text, bool ignoreCase);
bool SameTrimmedText(const std::string& a, const std::string& b);

// Cutting and quoting.
std::string TextBefore(const std::string& text, const std::string& sep, const std::string& def);
std::string TextAfter(const std::string& text, const std::string& sep, const std::string& def);
std::string StripEnclosing(const std::string& text, char ch, bool always, bool onlyOne);
std::string Unquote(const std::string& text, bool always);
std::string Quote(const std::string& text);
std::string EncloseWith(const std::string& text, char ch, bool stripFirst);
std::string ReplaceChar(const std::string& text, char from, char to);
// Every occurrence of part replaced (left to right, no rescanning of inserted text).
std::string ReplaceAll(const std::string& text, const std::string& part, const std::string& repl,
                       bool ignoreCase = false);
std::string ReplaceAllIfSafe(const std::string& text, const std::string& part, const std::string& repl);
std::string ReverseText(const std::string& text);
// The escapes \\n and \\t (two backslashes, exact case), then <P> and <T> (any
// case) become CR LF and tab: the plain-text form of the message-box mark-up.
std::string ExpandEscapes(const std::string& text);

// Numbers and widths.
std::string IntToStr(int64_t v);
std::string UIntToStr(uint64_t v);
// Whole text as a decimal integer (optional sign, surrounding blanks not allowed).
bool TryStrToInt64(const std::string& s, int64_t& out);
int64_t StrToInt64Def(const std::string& s, int64_t def);
std::string ZeroPad(int64_t number, int width);
std::string ZeroPad(const std::string& text, int width);
std::string FitWidth(const std::string& text, int width, char fill);
std::string ThousandsSep(const std::string& numberText);
std::string FormatUnits(double value, double unit, int decimals, bool thousands);
std::string FloatFixed(double value, int digits, char decimalSep = '.');
uint64_t ClockMillis();  // a millisecond clock for seeding
int64_t RandomInt(int64_t low, int64_t high);  // re-seeds from the clock at every call
std::string RandomText(int64_t low, int64_t high);
// The draw RandomInt makes for a given clock value (low and high in any order).
int64_t RandomIntSeeded(int64_t low, int64_t high, uint64_t seed);
std::string BoolText(bool b);
char BoolDigit(bool b);
// The nearest whole number, halves away from zero (as llround) for values
// within the 64-bit range.
int64_t RoundToInt64(double x);
int64_t Min64(int64_t a, int64_t b);
int64_t Max64(int64_t a, int64_t b);
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi);

// Hex, number parsing and the settings-text scrambler.
int64_t ParseNumber(const std::string& text, int base);  // -1 for a character outside 0-9A-F
int64_t HexToInt64(const std::string& text);
std::string BytesToHex(const std::string& bytes, bool spaced, bool withPrefix);
std::string HexToBytes(const std::string& text);
std::string ScrambleText(const std::string& text, bool scramble, bool hexForm);
// ScrambleText with the seed character given instead of drawn (used only when scrambling).
std::string ScrambleTextWithSeed(const std::string& text, bool scramble, bool hexForm, char seedChar);

// Dates (broken-down local time).
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Days since 1 January 1970 of a date of the proleptic Gregorian calendar,
// any year and day; a month outside 1..12 counts as the nearest of them.
int64_t DaysFromCivil(int y, int m, int d);
std::string DateTextDMY(const DateTime& d);
std::string DateTimeText(const DateTime& d, char timeSep = ':');

// Path text helpers ("\" and "/" both separate folders).
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);   // without trailing backslash (a root keeps it)
std::string ExtractFilePath(const std::string& path);  // with trailing backslash
std::string ChangeFileExt(const std::string& path, const std::string& ext);  // ext with its point
std::string RemoveLastExt(const std::string& name);
