// Language names by Windows language identifier, and the choice of the
// setup's language block (once per process).
#pragma once
#include <string>

extern const char* const kLanguageTable;
// The table name for a primary language ID (or a full ID such as 2052); empty when none.
std::string LanguageName(int langId);
// The first language block of langBlocks whose item 0 is userLang, else the only
// block, else the same for "English", else "*".
std::string ChooseLangBlock(const std::string& langBlocks, const std::string& userLang);
