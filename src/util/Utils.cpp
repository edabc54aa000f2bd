// Text, number and date helpers shared by every subsystem: searching, cutting,
// quoting, number formatting and parsing, hex, the settings-text scrambler, dates.
#include "util/Utils.h"

#ifndef _WIN32
#include <ctime>
#endif
#include <cmath>
#include <cstring>

#include "util/ZSUB.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char UpChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameChar(char a, char b, bool ignoreCase) { return ignoreCase ? UpChar(a) == UpChar(b) : a == b; }

// 0-based index of the first match of part in text at or after from, or npos.
size_t FindFrom(const std::string& part, const std::string& text, size_t from, bool ignoreCase) {
  if (part.empty() || part.size() > text.size()) return std::string::npos;
  for (size_t i = from; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && SameChar(text[i + k], part[k], ignoreCase)) ++k;
    if (k == part.size()) return i;
  }
  return std::string::npos;
}

bool IsPathSep(char c) { return c == '\\' || c == '/' || c == ':'; }

// Index just after the last folder separator (0 when there is none).
size_t NameStart(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !IsPathSep(path[i - 1])) --i;
  return i;
}

// 0-based index of the point that starts the last extension of the name part, or npos.
size_t ExtStart(const std::string& path) {
  const size_t start = NameStart(path);
  for (size_t i = path.size(); i > start; --i)
    if (path[i - 1] == '.') return i - 1;
  return std::string::npos;
}

const char kHexDigits[] = "0123456789ABCDEF";
const char kScrambleMarker[] = "Scrambled=01";
const size_t kScrambleMarkerLen = 12;

}  // namespace

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = UpChar(c);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = LowChar(c);
  return r;
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameChar(a[i], b[i], true)) return false;
  return true;
}

int Pos(const std::string& part, const std::string& text) { return PosFrom(part, text, 1, false); }

int PosCI(const std::string& part, const std::string& text) { return PosFrom(part, text, 1, true); }

int PosFrom(const std::string& part, const std::string& text, int start, bool ignoreCase) {
  if (start < 1) start = 1;
  if (text.size() < static_cast<size_t>(start)) return 0;
  const size_t p = FindFrom(part, text, static_cast<size_t>(start - 1), ignoreCase);
  return p == std::string::npos ? 0 : static_cast<int>(p + 1);
}

int LastPos(const std::string& part, const std::string& text) {
  if (part.empty() || part.size() > text.size()) return 0;
  const size_t p = text.rfind(part);
  return p == std::string::npos ? 0 : static_cast<int>(p + 1);
}

bool StartsWith(const std::string& prefix, const std::string& text, bool ignoreCase) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!SameChar(text[i], prefix[i], ignoreCase)) return false;
  return true;
}

bool EndsWith(const std::string& suffix, const std::string& text, bool ignoreCase) {
  if (suffix.size() > text.size()) return false;
  const size_t off = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (!SameChar(text[off + i], suffix[i], ignoreCase)) return false;
  return true;
}

bool SameTrimmedText(const std::string& a, const std::string& b) { return SameText(Trim(a), Trim(b)); }

std::string TextBefore(const std::string& text, const std::string& sep, const std::string& def) {
  const int p = Pos(sep, text);
  return p == 0 ? def : text.substr(0, static_cast<size_t>(p - 1));
}

std::string TextAfter(const std::string& text, const std::string& sep, const std::string& def) {
  const int p = Pos(sep, text);
  return p == 0 ? def : text.substr(static_cast<size_t>(p - 1) + sep.size());
}

std::string StripEnclosing(const std::string& text, char ch, bool always, bool onlyOne) {
  if (text.size() == 1 && text[0] == ch) return std::string();
  const bool enclosed = !text.empty() && text.front() == ch && text.back() == ch;
  if (!((always && text.size() > 1) || enclosed)) return text;
  size_t b = 0, e = text.size();
  if (onlyOne) {
    if (b < e && text[b] == ch) ++b;
    if (b < e && text[e - 1] == ch) --e;
  } else {
    while (b < e && text[b] == ch) ++b;
    while (b < e && text[e - 1] == ch) --e;
  }
  return text.substr(b, e - b);
}

std::string Unquote(const std::string& text, bool always) { return StripEnclosing(Trim(text), '"', always, false); }

std::string Quote(const std::string& text) { return "\"" + Unquote(text, true) + "\""; }

std::string EncloseWith(const std::string& text, char ch, bool stripFirst) {
  const std::string inner = stripFirst ? StripEnclosing(text, ch, true, false) : text;
  return ch + inner + ch;
}

std::string ReplaceChar(const std::string& text, char from, char to) {
  std::string r(text);
  if (from == to) return r;
  for (char& c : r)
    if (c == from) c = to;
  return r;
}

// A replaced value is never searched again, so a value holding the part does
// not loop; only an empty value lets the text close up, and an occurrence that
// forms across the gap is removed as well (it must overlap the gap, so the
// search resumes just far enough to the left to see it).
std::string ReplaceAll(const std::string& text, const std::string& part, const std::string& repl, bool ignoreCase) {
  if (part.empty() || text.size() < part.size()) return text;
  if (!repl.empty()) {
    std::string out;
    size_t from = 0;
    for (;;) {
      const size_t p = FindFrom(part, text, from, ignoreCase);
      if (p == std::string::npos) break;
      out.append(text, from, p - from);
      out += repl;
      from = p + part.size();
    }
    out.append(text, from, std::string::npos);
    return out;
  }
  // Removal: text that closes up around a removed occurrence is searched
  // again. Taking the characters one by one and dropping the part whenever
  // the kept text ends with it removes the same occurrences (the one that
  // ends first is the one that starts first) in one pass, however many there are.
  std::string work;
  work.reserve(text.size());
  for (char c : text) {
    work += c;
    if (work.size() >= part.size() && EndsWith(part, work, ignoreCase)) work.resize(work.size() - part.size());
  }
  return work;
}

std::string ReplaceAllIfSafe(const std::string& text, const std::string& part, const std::string& repl) {
  if (Pos(part, text) == 0 || Pos(part, repl) != 0) return text;
  return ReplaceAll(text, part, repl, false);
}

std::string ReverseText(const std::string& text) { return std::string(text.rbegin(), text.rend()); }

std::string ExpandEscapes(const std::string& text) {
  static const struct {
    const char* from;
    const char* to;
    bool ignoreCase;
  } kEscapes[] = {{"\\\\n", "\r\n", false}, {"\\\\t", "\t", false}, {"<P>", "\r\n", true}, {"<T>", "\t", true}};
  std::string r = text;
  for (const auto& e : kEscapes) r = ReplaceAll(r, e.from, e.to, e.ignoreCase);
  return r;
}

std::string UIntToStr(uint64_t v) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string r;
  while (n > 0) r += buf[--n];
  return r;
}

std::string IntToStr(int64_t v) {
  if (v >= 0) return UIntToStr(static_cast<uint64_t>(v));
  // Negating in unsigned arithmetic keeps INT64_MIN defined.
  return "-" + UIntToStr(0 - static_cast<uint64_t>(v));
}

bool TryStrToInt64(const std::string& s, int64_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  // The limit is 2^63 for a negative number and 2^63 - 1 otherwise: both are
  // 922337203685477580 tens and a last digit of 8 or 7.
  const uint64_t tens = 922337203685477580ULL;
  const unsigned lastDigit = neg ? 8 : 7;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const unsigned d = static_cast<unsigned>(s[i] - '0');
    if (v > tens || (v == tens && d > lastDigit)) return false;
    v = v * 10 + d;
  }
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string ZeroPad(const std::string& text, int width) {
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
  return std::string(static_cast<size_t>(width) - text.size(), '0') + text;
}

// The zeros go between the sign and the digits: -5 in width 3 is -05.
std::string ZeroPad(int64_t number, int width) {
  if (number >= 0) return ZeroPad(IntToStr(number), width);
  return "-" + ZeroPad(UIntToStr(0 - static_cast<uint64_t>(number)), width - 1);
}

std::string FitWidth(const std::string& text, int width, char fill) {
  if (width == -1 || width == -2) return text;
  std::string r(text);
  size_t w;
  if (width < 0) {
    w = static_cast<size_t>(-static_cast<int64_t>(width));
    if (r.size() > w) r = r.substr(0, w - 1) + ".";
  } else {
    w = static_cast<size_t>(width);
  }
  if (r.size() < w) r.insert(0, w - r.size(), fill);
  return r;
}

// Groups only the digits: a leading sign is not a digit to be separated from
// the rest, so -123 stays -123.
std::string ThousandsSep(const std::string& numberText) {
  std::string r(numberText);
  const int p = Pos(".", r);
  const int e = p >= 2 ? p - 1 : static_cast<int>(r.size());
  const int first = (!r.empty() && (r[0] == '-' || r[0] == '+')) ? 2 : 1;
  for (int at = e - 2; at > first; at -= 3) r.insert(static_cast<size_t>(at - 1), 1, ',');
  return r;
}

// Fixed-point text of v with the given decimals, "." as separator. Written by
// hand: the C library's float formatter would add some 20 KiB to the stub.
static std::string FixedText(double v, int digits) {
  if (v != v) return "0";  // NaN
  const bool neg = v < 0;
  if (neg) v = -v;
  double scale = 1;
  for (int i = 0; i < digits; i++) scale *= 10;
  std::string r;
  if (v * scale < 9.0e18) {
    r = UIntToStr(static_cast<uint64_t>(v * scale + 0.5));
    if (digits > 0) {
      if (r.size() < static_cast<size_t>(digits) + 1) r.insert(0, digits + 1 - r.size(), '0');
      r.insert(r.size() - digits, 1, '.');
    }
  } else if (v < 1e20) {
    // Beyond 64 bits: the first 19 significant digits, then zeros.
    int exp10 = 0;
    double m = v;
    while (m >= 1e19) {
      m /= 10;
      exp10++;
    }
    r = UIntToStr(static_cast<uint64_t>(m + 0.5));
    r.append(static_cast<size_t>(exp10), '0');
    if (digits > 0) {
      r += '.';
      r.append(static_cast<size_t>(digits), '0');
    }
  } else {
    // More whole digits than 20 significant ones: scientific form, d.ddd...E+NN.
    int exp10 = 0;
    double m = v;
    while (m >= 10) {
      m /= 10;
      exp10++;
    }
    r = UIntToStr(static_cast<uint64_t>(m * 1e18 + 0.5));
    r.insert(1, 1, '.');
    r += "0E+";
    r += ZeroPad(exp10, 2);
  }
  if (neg && r.find_first_not_of("0.") != std::string::npos) r.insert(0, 1, '-');
  return r;
}

std::string FormatUnits(double value, double unit, int decimals, bool thousands) {
  if (!(unit > 0)) unit = 1;  // a zero unit would divide by zero; count plain units
  const double q = value / unit;
  std::string r = decimals < 1 ? FixedText(std::ceil(q), 0) : FixedText(q, 1);
  return thousands ? ThousandsSep(r) : r;
}

std::string FloatFixed(double value, int digits, char decimalSep) {
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  return ReplaceChar(FixedText(value, digits), '.', decimalSep);
}

int64_t RandomIntSeeded(int64_t low, int64_t high, uint64_t seed) {
  if (high < low) {
    const int64_t t = low;
    low = high;
    high = t;
  }
  // splitmix64: one well-mixed draw per seed.
  uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;  // 0: full range
  const uint64_t off = range == 0 ? z : z % range;
  return static_cast<int64_t>(static_cast<uint64_t>(low) + off);
}

#ifdef _WIN32
// Declared by hand to keep this file free of <windows.h>; std::chrono would
// pull libstdc++'s exception machinery into the stub.
extern "C" __declspec(dllimport) unsigned long __stdcall GetTickCount(void);
uint64_t ClockMillis() { return GetTickCount(); }
#else
uint64_t ClockMillis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}
#endif

int64_t RandomInt(int64_t low, int64_t high) { return RandomIntSeeded(low, high, ClockMillis()); }

std::string RandomText(int64_t low, int64_t high) { return IntToStr(RandomInt(low, high)); }

std::string BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

char BoolDigit(bool b) { return b ? '1' : '0'; }

// Written out: the C library's rounding routine is not needed for this.
int64_t RoundToInt64(double x) {
  int64_t n = static_cast<int64_t>(x);  // toward zero
  const double frac = x - static_cast<double>(n);  // exact below 2^52; 0 above
  if (frac >= 0.5) ++n;
  else if (frac <= -0.5) --n;
  return n;
}

int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// Digits at or above the base still count (base 10 reads "A" as 10); the
// arithmetic wraps rather than overflowing on absurdly long texts.
int64_t ParseNumber(const std::string& text, int base) {
  const std::string t = UpperCase(Trim(text));
  uint64_t result = 0, weight = 1;
  for (size_t i = t.size(); i > 0; --i) {
    const char c = t[i - 1];
    const char* d = c == '\0' ? nullptr : std::strchr(kHexDigits, c);
    if (d == nullptr) return -1;
    result += static_cast<uint64_t>(d - kHexDigits) * weight;
    weight *= static_cast<uint64_t>(static_cast<int64_t>(base));
  }
  return static_cast<int64_t>(result);
}

int64_t HexToInt64(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
  return ParseNumber(t, 16);
}

std::string BytesToHex(const std::string& bytes, bool spaced, bool withPrefix) {
  std::string r;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (withPrefix) r += "0x";
    r += kHexDigits[b >> 4];
    r += kHexDigits[b & 15];
    if (spaced) {
      r += ' ';
      if ((i + 1) % 8 == 0) r += ' ';
    }
  }
  return r;
}

std::string HexToBytes(const std::string& text) {
  if (text.size() == 1) return std::string(1, static_cast<char>(HexToInt64(text) & 0xFF));
  std::string r;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    r += static_cast<char>(HexToInt64(text.substr(i, 2)) & 0xFF);  // not hex: -1 gives 0xFF
  return r;
}

// The same key sequence undoes itself, so one routine serves both directions.
static void ScrambleBytes(std::string& s, int seed) {
  for (size_t i = 0; i < s.size(); ++i) {
    const int64_t pos = static_cast<int64_t>(i) + 1;
    const int64_t key = pos + ((pos % 2) ? seed : -seed);
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) ^ static_cast<unsigned char>(key & 0xFF));
  }
}

std::string ScrambleTextWithSeed(const std::string& text, bool scramble, bool hexForm, char seedChar) {
  if (text.empty()) return text;
  std::string r = (hexForm && !scramble) ? HexToBytes(text) : text;
  const bool isScrambled = r.compare(0, kScrambleMarkerLen, kScrambleMarker) == 0;
  if (isScrambled == scramble) return text;
  int seed = static_cast<unsigned char>(seedChar);
  if (!scramble) {
    // The marker with nothing after it carries no seed and no text.
    if (r.size() <= kScrambleMarkerLen) return std::string();
    seed = static_cast<unsigned char>(r[kScrambleMarkerLen]);
    r.erase(0, kScrambleMarkerLen + 1);
  }
  ScrambleBytes(r, seed);
  if (scramble) {
    r.insert(0, std::string(kScrambleMarker) + static_cast<char>(seed));
    if (hexForm) r = BytesToHex(r, false, false);
  }
  return r;
}

std::string ScrambleText(const std::string& text, bool scramble, bool hexForm) {
  return ScrambleTextWithSeed(text, scramble, hexForm, static_cast<char>(RandomInt(0, 89) + 33));
}

std::string DateTextDMY(const DateTime& d) {
  std::string t = ZeroPad(d.day, 2);
  t += '-';
  static const char kMonths[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (d.month >= 1 && d.month <= 12) t += kMonths[d.month - 1];
  t += '-';
  t += ZeroPad(d.year, 4);
  return t;
}

std::string DateTimeText(const DateTime& d, char timeSep) {
  std::string t = DateTextDMY(d);
  const int clock[3] = {d.hour, d.minute, d.second};
  for (int i = 0; i < 3; ++i) {
    t += i == 0 ? ' ' : timeSep;
    t += ZeroPad(clock[i], 2);
  }
  return t;
}

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

// The root keeps its separator ("C:\", "\"): without it the text would name
// the drive's current folder instead.
std::string ExtractFileDir(const std::string& path) {
  size_t n = NameStart(path);
  if (n > 1 && (path[n - 1] == '\\' || path[n - 1] == '/') && path[n - 2] != ':' && path[n - 2] != '\\' &&
      path[n - 2] != '/')
    --n;
  return path.substr(0, n);
}

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t e = ExtStart(path);
  return (e == std::string::npos ? path : path.substr(0, e)) + ext;
}

std::string RemoveLastExt(const std::string& name) { return ChangeFileExt(name, ""); }

// H. Hinnant's algorithm.
// Every division here is a 32-bit one: i386 code divides 64-bit numbers
// through library helpers that would cost the stub 2 KiB.
int64_t DaysFromCivil(int y, int m, int d) {
  if (m < 1) m = 1;
  if (m > 12) m = 12;
  // The year counted from 1 March, as 400-year eras and the year of its era.
  int era = y / 400, yoe = y % 400;
  if (yoe < 0) {
    yoe += 400;
    era--;
  }
  if (m <= 2) {
    if (yoe == 0) {
      yoe = 400;
      era--;
    }
    yoe--;
  }
  const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;  // days of the months before m, from March
  const int64_t doe = int64_t(yoe) * 365 + yoe / 4 - yoe / 100 + doy + int64_t(d) - 1;
  return int64_t(era) * 146097 + doe - 719468;
}
