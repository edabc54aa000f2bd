// Translated texts of the setup: the selected language block and the lookups
// TGFileInfo offers on it (platform-free).
#include "payload/LangRes0.h"
#include "payload/PackX.h"
#include "payload/SLangId.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

int (*UserLanguageIdSource)() = nullptr;

namespace {
std::string g_selected;  // computed on the first LangString call, kept for the process
}

const std::string& SelectedLangBlock(const std::string& langBlocks) {
  if (g_selected.empty()) {
    int id = UserLanguageIdSource ? UserLanguageIdSource() : 9;
    g_selected = ChooseLangBlock(langBlocks, LanguageName(id));
  }
  return g_selected;
}

void ResetSelectedLangBlock() { g_selected.clear(); }

std::string TGFileInfo::LangString(const char* key, const char* def) const {
  const std::string& block = SelectedLangBlock(LangBlocks);
  if (block.size() <= 1) return def;
  return SUB::Value(block, key, def, "");
}

int TGFileInfo::Charset() const { return int(StrToInt64Def(LangString("Charset", "0"), 0)); }

int TGFileInfo::FontSize() const { return int(StrToInt64Def(LangString("FontSize", "8"), 8)); }

std::string TGFileInfo::FontName() const { return LangString("FontName", "Tahoma"); }

std::string LangIniValue(const std::string& raw, const std::string& def, const std::string& arg) {
  std::string v = raw;
  if (v == "|")
    v.clear();
  else if (v.size() > 1 && v.front() == '|' && v.back() == '|')
    v = v.substr(1, v.size() - 2);
  if (v.empty()) v = def;
  return ReplaceAll(v, "<?>", arg);
}
