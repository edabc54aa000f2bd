// The setup's translated texts: the language block chosen once per process,
// and the language ini file beside the stub.
#pragma once
#include <string>

// Primary language of the user (BindUserLanguage sets it; English when unset).
extern int (*UserLanguageIdSource)();
// Win32: binds UserLanguageIdSource to the thread's language. The program entry
// calls it before the first LangString.
void BindUserLanguage();
// The block chosen on the first LangString call; "*" when none fits.
const std::string& SelectedLangBlock(const std::string& langBlocks);
void ResetSelectedLangBlock();  // tests only: forget the choice

// A value read from the language ini file: "|" alone is empty, one pair of
// enclosing bars is removed (keeping inner blanks), empty gives def; then
// every "<?>" becomes arg.
std::string LangIniValue(const std::string& raw, const std::string& def, const std::string& arg);
std::string LangIniFileName();  // <stub folder>\HELP\English\Zendra.language.ini
std::string LangIniString(const std::string& key, const std::string& def, const std::string& arg);
