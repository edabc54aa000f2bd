// Test program for the settings-file and registry helpers; prints key=value.
//   setprobe reg PATH VALUE DEFAULT [64]     ReadRegString (64: the 64-bit view)
//   setprobe split PATH                      SplitRegPath: root name and sub-key
//   setprobe iniread FILE SECTION KEY DEFAULT
//   setprobe iniint FILE SECTION KEY DEFAULT
//   setprobe iniwrite FILE SECTION KEY VALUE
//   setprobe iniwriteint FILE SECTION KEY VALUE
//   setprobe lasterror CODE                  LastErrorText after SetLastError(CODE)
// Texts are printed with \xNN escapes for bytes outside printable ASCII.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/Settings.h"

namespace {

void Put(const char* key, const std::string& value) {
  std::printf("%s=", key);
  for (unsigned char c : value) {
    if (c < 0x20 || c >= 0x7F || c == '\\')
      std::printf("\\x%02X", c);
    else
      std::putchar(c);
  }
  std::printf("\n");
}

const char* RootName(HKEY k) {
  if (k == HKEY_CLASSES_ROOT) return "HKCR";
  if (k == HKEY_CURRENT_USER) return "HKCU";
  if (k == HKEY_LOCAL_MACHINE) return "HKLM";
  if (k == HKEY_USERS) return "HKU";
  if (k == HKEY_CURRENT_CONFIG) return "HKCC";
  if (k == HKEY_DYN_DATA) return "HKDD";
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string cmd = argv[1];
  if (cmd == "reg" && argc >= 5) {
    Put("value", ReadRegString(argv[2], argv[3], argv[4], argc > 5 && std::strcmp(argv[5], "64") == 0));
    return 0;
  }
  if (cmd == "split") {
    HKEY root = nullptr;
    std::string sub = "unset";
    SplitRegPath(argv[2], root, sub);
    Put("root", RootName(root));
    Put("sub", sub);
    return 0;
  }
  if (cmd == "iniread" && argc >= 6) {
    Put("value", ReadIniString(argv[2], argv[3], argv[4], argv[5]));
    return 0;
  }
  if (cmd == "iniint" && argc >= 6) {
    Put("value", std::to_string(ReadIniInt64(argv[2], argv[3], argv[4], std::atoll(argv[5]))));
    return 0;
  }
  if (cmd == "iniwrite" && argc >= 6) {
    Put("ok", WriteIniString(argv[2], argv[3], argv[4], argv[5]) ? "1" : "0");
    return 0;
  }
  if (cmd == "iniwriteint" && argc >= 6) {
    Put("ok", WriteIniInt64(argv[2], argv[3], argv[4], std::atoll(argv[5])) ? "1" : "0");
    return 0;
  }
  if (cmd == "lasterror") {
    SetLastError(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    Put("text", LastErrorText());
    return 0;
  }
  return 2;
}
