// The inform file: its split into fields and notice, plain and scrambled, and
// the token test against the agent's own token.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../tools/stubpack/Scramble.h"
#include "agent/InformFile.h"
#include "util/Utils.h"

namespace {

// One split: the input text, the four expected fields and the expected notice.
struct SplitCase {
  const char* name;
  std::string text;
  std::string f0, f1, f2, f3, notice;
};

// The first four bars end the four fields, and everything after the fourth bar is the notice,
// further bars included; missing fields stay empty. For example, "|a|t|c|d|n" gives an empty field
// 0, which pushes "d|n" into the notice.
const SplitCase kSplits[] = {
    {"five fields", "a|TOKEN|c|d|New version 2.0", "a", "TOKEN", "c", "d", "New version 2.0"},
    {"notice keeps further bars", "a|t|c|d|x | y|z||", "a", "t", "c", "d", "x | y|z||"},
    {"mark-up stays as it is", "|t|||<B>Bold</B><P>line", "", "t", "", "", "<B>Bold</B><P>line"},
    {"line ends stay", "0|t|2|3|one\r\ntwo\r\n", "0", "t", "2", "3", "one\r\ntwo\r\n"},
    {"four bars, empty notice", "a|t|c|d|", "a", "t", "c", "d", ""},
    {"three bars: no notice", "a|t|c|d", "a", "t", "c", "d", ""},
    {"two bars", "a|t|c", "a", "t", "c", "", ""},
    {"one bar", "a|t", "a", "t", "", "", ""},
    {"no bar", "just text", "just text", "", "", "", ""},
    {"empty file", "", "", "", "", "", ""},
    {"only bars", "||||", "", "", "", "", ""},
    {"empty fields, notice", "||||n", "", "", "", "", "n"},
    {"leading bar shifts fields", "|a|t|c|d|n", "", "a", "t", "c", "d|n"},
    {"no scrambled marker in the middle", "x|Scrambled=01|c|d|n", "x", "Scrambled=01", "c", "d", "n"},
    {"marker needs exact case", "scrambled=01!|t|c|d|n", "scrambled=01!", "t", "c", "d", "n"},
    {"bytes above 127", "a|t|c|d|\xF9\xEC\xE5\xED", "a", "t", "c", "d", "\xF9\xEC\xE5\xED"},
    {"NUL inside the notice", std::string("a|t|c|d|x\0y", 11), "a", "t", "c", "d", std::string("x\0y", 3)},
};

// Also checks in every case that token() returns field 1; how tells a plain run from a scrambled
// one in the message.
void ExpectSplit(const InformFile& f, const SplitCase& c, const std::string& how) {
  EXPECT_EQ(f.fields[0], c.f0) << c.name << how;
  EXPECT_EQ(f.fields[1], c.f1) << c.name << how;
  EXPECT_EQ(f.token(), c.f1) << c.name << how;
  EXPECT_EQ(f.fields[2], c.f2) << c.name << how;
  EXPECT_EQ(f.fields[3], c.f3) << c.name << how;
  EXPECT_EQ(f.notice, c.notice) << c.name << how;
}

TEST(InformFileSplit, PlainText) {
  for (const SplitCase& c : kSplits) ExpectSplit(SplitInformFile(c.text), c, "");
}

// For three seeds the scrambled text must start with the marker, must not carry the plain text
// after the marker and the seed character, and must still split into the same fields and notice.
TEST(InformFileSplit, ScrambledTextGivesTheSameFields) {
  for (const SplitCase& c : kSplits) {
    if (c.text.empty()) continue;  // the scrambler leaves an empty text alone
    for (char seed : {'!', 'A', 'z'}) {
      const std::string scrambled = ScrambleTextWithSeed(c.text, true, false, seed);
      ASSERT_EQ(scrambled.compare(0, 12, "Scrambled=01"), 0);
      ASSERT_NE(scrambled.substr(13), c.text);
      ExpectSplit(SplitInformFile(scrambled), c, std::string(" (scrambled, seed ") + seed + ")");
    }
  }
}

TEST(InformFileSplit, DamagedScrambledText) {
  // The marker alone carries neither seed nor text; the marker and a seed an
  // empty text.
  for (const char* t : {"Scrambled=01", "Scrambled=01!"}) {
    // Both texts must split into nothing at all, neither fields nor notice.
    const InformFile f = SplitInformFile(t);
    for (const std::string& field : f.fields) EXPECT_EQ(field, "") << t;
    EXPECT_EQ(f.notice, "") << t;
  }
}

// The same token scrambled twice must match, so the comparison cannot be on the scrambled text
// alone. A different token, a different letter case, a plain, empty or damaged token must all
// fail.
TEST(InformFileToken, MatchesTheAgentTokenOnly) {
  std::mt19937 rng(11);
  const std::string own = ScrambleToken("Prod-Secret", rng);
  // Builds a plain inform file with the given token in field 1.
  const auto file = [](const std::string& token) { return SplitInformFile("x|" + token + "|y|z|Notice"); };
  const struct {
    const char* name;
    std::string fileToken;
    bool pass;
  } cases[] = {
      {"same token, other scrambling", ScrambleToken("Prod-Secret", rng), true},
      {"same scrambled text", own, true},
      {"other token", ScrambleToken("Other", rng), false},
      {"other letter case", ScrambleToken("prod-secret", rng), false},
      {"plain text token", "Prod-Secret", false},
      {"empty token", "", false},
      {"damaged token", own.substr(0, own.size() - 2) + "bb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(InformTokenMatches(file(c.fileToken), own), c.pass) << c.name;
}

// The token still matches after the whole file is scrambled, and the notice keeps its " | ".
TEST(InformFileToken, ScrambledFileCarriesTheToken) {
  std::mt19937 rng(5);
  const std::string own = ScrambleToken("T", rng);
  const std::string text = "0|" + ScrambleToken("T", rng) + "|2|3|Version 5 | now";
  const InformFile f = SplitInformFile(ScrambleTextWithSeed(text, true, false, '#'));
  EXPECT_TRUE(InformTokenMatches(f, own));
  EXPECT_EQ(f.notice, "Version 5 | now");
}

TEST(InformFileToken, TwoDamagedTokensNeverMatch) {
  // Decoding a damaged token gives a random number: two of them must not pass
  // by chance, and an agent without a valid token of its own accepts nothing.
  std::mt19937 rng(3);
  const std::string good = ScrambleToken("T", rng);
  // Repeated 200 times so that a match by chance between damaged tokens, or against an empty own
  // token, would show up.
  for (int i = 0; i < 200; ++i) {
    EXPECT_FALSE(InformTokenMatches(SplitInformFile("x|bbbb|y|z|n"), "cccc"));
    EXPECT_FALSE(InformTokenMatches(SplitInformFile("x|" + good + "|y|z|n"), ""));
    EXPECT_FALSE(InformTokenMatches(SplitInformFile("x||y|z|n"), ""));
  }
}

}  // namespace
