// Settings-file (ini) access through the profile functions and read-only
// registry access addressed by one text path with a root-key name in front.
#include "util/Settings.h"

#include "util/Handles.h"
#include "util/Utils.h"

namespace {

const DWORD kValueBuffer = 10241;  // values longer than 10,240 characters are cut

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

HKEY RootByName(const std::string& name) {
  for (const RootName& r : kRoots)
    if (SameText(name, r.longName) || SameText(name, r.shortName)) return r.key;
  // Names match without regard to case, in long or short form; an unknown name falls back to
  // HKEY_CURRENT_USER.
  return HKEY_CURRENT_USER;
}

}  // namespace

// ---- Settings files ----

std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def) {
  // An empty section or key returns the default without calling the profile function.
  if (section.empty() || key.empty()) return def;
  std::string buf(kValueBuffer, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), &buf[0], kValueBuffer, file.c_str());
  if (n == 0) return def;  // a key stored with an empty value gives the default too
  buf.resize(n);
  return buf;
}

int64_t ReadIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t def) {
  // The default goes in as text, so a missing key parses back to it; text that is not a whole
  // number also gives the default.
  return StrToInt64Def(ReadIniString(file, section, key, IntToStr(def)), def);
}

bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  if (file.empty() || section.empty() || key.empty()) return false;
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

bool WriteIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t value) {
  return WriteIniString(file, section, key, IntToStr(value));
}

// ---- Registry ----

void SplitRegPath(const std::string& keyPath, HKEY& root, std::string& subKey) {
  std::string path = Trim(keyPath);
  // Only a path starting with "HK" names a root: "Software\X" is read under HKEY_CURRENT_USER as
  // it stands, while "HKLM\Software\X" splits into HKEY_LOCAL_MACHINE and "Software\X".
  bool named = path.size() >= 2 && (path[0] == 'H' || path[0] == 'h') && (path[1] == 'K' || path[1] == 'k');
  if (!named) {
    root = HKEY_CURRENT_USER;
    subKey = path;
    return;
  }
  size_t slash = path.find('\\');
  if (slash == std::string::npos) {
    root = RootByName(path);
    // A root name alone, such as "HKCU", leaves the subkey empty, so the root key itself is
    // opened.
    subKey.clear();
  } else {
    root = RootByName(path.substr(0, slash));
    subKey = path.substr(slash + 1);
  }
}

std::string ReadRegString(const std::string& keyPath, const char* valueName, const std::string& def,
                          bool view64) {
  HKEY root = HKEY_CURRENT_USER;
  std::string subKey;
  SplitRegPath(keyPath, root, subKey);
  RegKey key;
  // view64 adds KEY_WOW64_64KEY, so a 32-bit process reads the 64-bit view of the registry.
  REGSAM access = KEY_READ | (view64 ? KEY_WOW64_64KEY : 0);
  if (RegOpenKeyExA(root, subKey.c_str(), 0, access, key.out()) != ERROR_SUCCESS) return def;
  std::string data(kValueBuffer, '\0');
  DWORD type = 0;
  DWORD size = kValueBuffer;
  if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
      ERROR_SUCCESS)
    return def;
  // The size returned is clamped to the buffer before it sets the length of the text.
  if (size > kValueBuffer) size = kValueBuffer;
  data.resize(size);
  // A four-byte REG_DWORD is put together little-endian and returned as decimal text.
  if (type == REG_DWORD && size == 4) {
    DWORD v = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8 |
              static_cast<unsigned char>(data[2]) << 16 | static_cast<DWORD>(static_cast<unsigned char>(data[3])) << 24;
    char text[16];
    wsprintfA(text, "%lu", static_cast<unsigned long>(v));
    return text;
  }
  // Trailing zero bytes are dropped and each inner zero becomes "<0>": "a\0b\0\0" reads as
  // "a<0>b".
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
  const size_t end = data.find('\0');
  if (end != std::string::npos) data.resize(end);
  return data;
}

std::string ErrorCodeText(DWORD code, HMODULE messageSource) {
  char buf[1024] = {0};
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (messageSource) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  // With a module given, its message table is searched before the system's.
  DWORD n = FormatMessageA(flags, messageSource, code, 0, buf, sizeof(buf), nullptr);
  // The system's texts end in a line break and often a full stop.
  while (n > 0 && (static_cast<unsigned char>(buf[n - 1]) <= ' ' || buf[n - 1] == '.')) --n;
  return std::string(buf, n);
}

// GetLastError is read at the call, so this must come before any other system call that could
// change it.
std::string LastErrorText() { return ErrorCodeText(GetLastError(), nullptr); }
