// Settings-file (ini) access through the profile functions and read-only
// registry access addressed by one text path with a root-key name in front.
#include "util/Settings.h"

#include <cerrno>
#include <cstdlib>

#include "util/ZDebug.h"

namespace {

const DWORD kValueBuffer = 10241;  // values longer than 10,240 characters are cut

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string Int64Text(int64_t v) {
  char buf[32];
  wsprintfA(buf, "%I64d", v);
  return buf;
}

// The whole text as a decimal 64-bit integer: optional sign, digits only.
bool ParseInt64(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  uint64_t limit = neg ? 9223372036854775808ull : 9223372036854775807ull;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    unsigned d = static_cast<unsigned>(s[i] - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
 private:
  HKEY key_ = nullptr;
};

struct RootName {
  const char* longName;
  const char* shortName;
  HKEY key;
};

const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", "HKDD", HKEY_DYN_DATA},
};

bool SameAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

HKEY RootByName(const std::string& name) {
  for (const RootName& r : kRoots)
    if (SameAscii(name, r.longName) || SameAscii(name, r.shortName)) return r.key;
  return HKEY_CURRENT_USER;
}

}  // namespace

// ---- Settings files ----

std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def) {
  if (section.empty() || key.empty()) return def;
  std::string buf(kValueBuffer, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), &buf[0], kValueBuffer, file.c_str());
  if (n == 0) return def;  // a key stored with an empty value gives the default too
  buf.resize(n);
  return buf;
}

int64_t ReadIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t def) {
  int64_t v = 0;
  return ParseInt64(ReadIniString(file, section, key, Int64Text(def)), v) ? v : def;
}

bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  if (file.empty() || section.empty() || key.empty()) return false;
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

bool WriteIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t value) {
  return WriteIniString(file, section, key, Int64Text(value));
}

// ---- Registry ----

void SplitRegPath(const std::string& keyPath, HKEY& root, std::string& subKey) {
  std::string path = TrimBlanks(keyPath);
  bool named = path.size() >= 2 && (path[0] == 'H' || path[0] == 'h') && (path[1] == 'K' || path[1] == 'k');
  if (!named) {
    root = HKEY_CURRENT_USER;
    subKey = path;
    return;
  }
  size_t slash = path.find('\\');
  if (slash == std::string::npos) {
    root = RootByName(path);
    subKey.clear();
  } else {
    root = RootByName(path.substr(0, slash));
    subKey = path.substr(slash + 1);
  }
}

std::string ReadRegString(const std::string& keyPath, const std::string& valueName, const std::string& def,
                          bool view64) {
  HKEY root = HKEY_CURRENT_USER;
  std::string subKey;
  SplitRegPath(keyPath, root, subKey);
  RegKey key;
  REGSAM access = KEY_READ | (view64 ? KEY_WOW64_64KEY : 0);
  if (RegOpenKeyExA(root, subKey.c_str(), 0, access, key.out()) != ERROR_SUCCESS) return def;
  std::string data(kValueBuffer, '\0');
  DWORD type = 0;
  DWORD size = kValueBuffer;
  if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
      ERROR_SUCCESS)
    return def;
  if (size > kValueBuffer) size = kValueBuffer;
  data.resize(size);
  if (type == REG_DWORD && size == 4) {
    DWORD v = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8 |
              static_cast<unsigned char>(data[2]) << 16 | static_cast<DWORD>(static_cast<unsigned char>(data[3])) << 24;
    char text[16];
    wsprintfA(text, "%lu", static_cast<unsigned long>(v));
    return text;
  }
  if (type == REG_MULTI_SZ && size > 2) {
    while (!data.empty() && data.back() == '\0') data.pop_back();
    std::string out;
    for (char c : data) {
      if (c == '\0')
        out += "<0>";
      else
        out += c;
    }
    return out;
  }
  // Stored text need not end in a zero byte: stop at the data's end as well.
  size_t end = data.find('\0');
  return end == std::string::npos ? data : data.substr(0, end);
}

std::string LastErrorText() {
  DWORD code = GetLastError();
  char buf[1024] = {0};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                           sizeof(buf), nullptr);
  // The system's texts end in a line break and often a full stop.
  while (n > 0 && (static_cast<unsigned char>(buf[n - 1]) <= ' ' || buf[n - 1] == '.')) --n;
  return std::string(buf, n);
}
