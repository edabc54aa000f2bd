// Language names, the choice of the language block and the ini value rules.
#include <gtest/gtest.h>
#include "payload/LangRes0.h"
#include "payload/SLangId.h"

TEST(LanguageName, TableLookups) {
  struct Case {
    int id;
    const char* name;
  } cases[] = {
      {9, "ENGLISH"},
      {4, "CHINESE"},               // "04", not a row that merely contains 4
      {10, "SPANISH"},              // not CHINESE(TRADITIONAL) = 1028 further down
      {26, "CROATIAN"},             // shared with SERBIAN: the first row wins
      {7, "GERMAN"},
      {2052, "CHINESE(SIMPLIFIED)"},
      {3098, "SERBIAN(CYRILIC)"},
      {99, ""},
      {0, ""},                      // "00" stands in no row
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageName(c.id), c.name) << c.id;
}

TEST(LangBlockChoice, PicksUserBlockThenSingleThenEnglish) {
  const std::string de = "|GERMAN|s0=Hallo|";
  const std::string fr = "|FRENCH|s0=Salut|";
  const std::string en = "|English|s0=Hello|";
  struct Case {
    std::string blocks, user, expect;
  } cases[] = {
      {"^" + de + "^" + fr + "^", "FRENCH", fr},
      {"^" + de + "^" + fr + "^", " french ", fr},   // trimmed, case ignored
      {"^" + de + "^", "FRENCH", de},                // the only block serves everyone
      {"^" + de + "^" + fr + "^", "ENGLISH", "*"},   // no English block: defaults
      {"^" + de + "^" + en + "^", "FRENCH", en},     // English as the fallback
      {"|", "ENGLISH", "*"},                         // a stub without translations
      {"", "ENGLISH", "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseLangBlock(c.blocks, c.user), c.expect) << c.blocks << " / " << c.user;
}

TEST(LangBlockChoice, ChosenOncePerProcess) {
  ResetSelectedLangBlock();
  UserLanguageIdSource = [] { return 12; };  // French
  EXPECT_EQ(SelectedLangBlock("^|FRENCH|a=1|^|GERMAN|a=2|^"), "|FRENCH|a=1|");
  // A later reader of another file still sees the first choice.
  EXPECT_EQ(SelectedLangBlock("^|GERMAN|a=2|^"), "|FRENCH|a=1|");
  ResetSelectedLangBlock();
  UserLanguageIdSource = nullptr;
}

TEST(LangIniValue, BarsBlanksAndPlaceholders) {
  struct Case {
    const char* raw;
    const char* def;
    const char* arg;
    const char* expect;
  } cases[] = {
      {"|", "dflt", "", "dflt"},                   // a lone bar is empty, so the default
      {"|  text |", "d", "", "  text "},           // bars keep the blanks inside
      {"plain", "d", "", "plain"},
      {"", "RunTimeDir (<?>)<P><P>Not Found!", "7", "RunTimeDir (7)<P><P>Not Found!"},
      {"<?> and <?>", "d", "x", "x and x"},
      {"|a", "d", "", "|a"},                       // only a pair of bars is removed
  };
  for (const auto& c : cases) EXPECT_EQ(LangIniValue(c.raw, c.def, c.arg), c.expect) << c.raw;
}
