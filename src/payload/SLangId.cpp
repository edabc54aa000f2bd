// The language table and the language-block choice (platform-free).
#include "payload/SLangId.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

// Each row between bars holds a blank-padded name, "=", and a language identifier; LanguageName
// returns the trimmed text before "=".
const char* const kLanguageTable =
    "|AFRIKAANS    = 54|ALBANIAN     = 28|ARABIC       = 01|BASQUE       = 45|BELARUSIAN   = 35"
    "|BULGARIAN    = 02|CATALAN      = 03|CHINESE      = 04|CROATIAN     = 26|CZECH        = 05"
    "|DANISH       = 06|DUTCH        = 19|ENGLISH      = 09|ESTONIAN     = 37|FAEROESE     = 56"
    "|FARSI        = 41|FINNISH      = 11|FRENCH       = 12|GERMAN       = 07|GREEK        = 08"
    "|HEBREW       = 13|HUNGARIAN    = 14|ICELANDIC    = 15|INDONESIAN   = 33|ITALIAN      = 16"
    "|JAPANESE     = 17|KOREAN       = 18|LATVIAN      = 38|LITHUANIAN   = 39|NORWEGIAN    = 20"
    "|POLISH       = 21|PORTUGUESE   = 22|ROMANIAN     = 24|RUSSIAN      = 25|SERBIAN      = 26"
    "|SLOVAK       = 27|SLOVENIAN    = 36|SPANISH      = 10|SWEDISH      = 29|THAI         = 30"
    "|TURKISH      = 31|UKRAINIAN    = 34|VIETNAMESE   = 42|CHINESE(SIMPLIFIED)  = 2052"
    "|CHINESE(TRADITIONAL) = 1028|DUTCH(FLEMISH)       = 2067|DUTCH(STANDARD)      = 1043"
    "|PORTUGUESE(PORTUGAL) = 2070|PORTUGUESE(BRAZIL)   = 1046|SERBIAN(LATIN)       = 2074"
    "|SERBIAN(CYRILIC)     = 3098|";

std::string LanguageName(int langId) {
  std::string wanted = ZeroPad(int64_t(langId), 2);
  const std::string table = kLanguageTable;
  int rows = SUB::Count(table);
  // Rows are scanned in table order and the first match returns, so where two rows carry the same
  // number (CROATIAN and SERBIAN both read 26), the earlier row's name comes back.
  for (int i = 0; i < rows; i++) {
    std::string row = SUB::Item(table, i, "");
    // The number may stand anywhere in the row, but "=" must follow the name.
    if (Pos(wanted, row) > 0 && PosFrom("=", row, 2, false) > 0) return Trim(TextBefore(row, "=", row));
  }
  // No row holds the number.
  return std::string();
}

// A block's item 0 is its language name, compared after trimming.
static std::string FindBlock(const std::string& langBlocks, const std::string& name) {
  int n = SUB::Count(langBlocks);
  for (int i = 0; i < n; i++) {
    std::string block = SUB::Item(langBlocks, i, "");
    if (SameTrimmedText(SUB::Item(block, 0, ""), name)) return block;
  }
  // With a single block and no match, that block is returned whatever its name; with several
  // blocks, "*" marks no match.
  return n == 1 ? SUB::Item(langBlocks, 0, "*") : std::string("*");
}

std::string ChooseLangBlock(const std::string& langBlocks, const std::string& userLang) {
  std::string block = FindBlock(langBlocks, userLang);
  // "*" means no block matched, so the search is repeated for English.
  if (block == "*") block = FindBlock(langBlocks, "English");
  // An empty block is reported as "*" too.
  return block.empty() ? std::string("*") : block;
}
