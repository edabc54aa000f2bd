// Win32 side of the translated texts: the user's language and the language
// ini file in the stub's folder.
#include <windows.h>
#include "payload/LangRes0.h"
#include "util/Files.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/Utils.h"

static int ThreadPrimaryLanguage() {
  LCID lcid = GetThreadLocale();
  return lcid ? int(lcid & 0x3FF) : 9;
}

void BindUserLanguage() { UserLanguageIdSource = ThreadPrimaryLanguage; }

std::string LangIniFileName() { return ExtractFilePath(OwnExePath()) + "HELP\\English\\Zendra.language.ini"; }

std::string LangIniString(const std::string& key, const std::string& def, const std::string& arg) {
  std::string file = LangIniFileName();
  std::string raw = FileExists(file) ? ReadIniString(file, "STRINGS", key, "") : std::string();
  return LangIniValue(raw, def, arg);
}
