// Delimited lists: item access, look-up and the rebuilding operations, each as
// a table of lists that exercise the malformed and empty-item corners.
#include <gtest/gtest.h>

#include <string>

#include "util/ZSUB.h"

namespace {

// A one-character list whose delimiter is the NUL byte; like "|" it holds no items, and the
// ChooseDelimiter cases build lists around it.
const std::string kNul(1, '\0');

// A list is well formed only when its first and last characters match; that character is the
// delimiter and the count is the number of delimiters minus one, so "||" has one empty item, "aa"
// has one item under delimiter 'a', and "|a|b" has none.
TEST(SubList, Count) {
  struct Case {
    std::string list;
    int count;
  } cases[] = {
      {"|a|b|", 2},  {"|a|b", 0},       {"|", 0},      {"", 0},           {kNul, 0},
      {"||", 1},     {"|||", 2},        {"*a|b*", 1},  {"|a||c|", 3},     {"ab", 0},
      {"aa", 1},     {"|a|b|c|d|", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(SUB::Count(c.list), c.count);
  }
}

// Indices count from zero; a negative or past-the-end index, an empty item and a malformed list
// all give the default "x", while blanks inside an item are kept, so "| a |" gives " a ".
TEST(SubList, Item) {
  struct Case {
    std::string list;
    int index;
    std::string expected;
  } cases[] = {
      {"|a|b|", 0, "a"},  {"|a|b|", 1, "b"},   {"|a|b|", 2, "x"},   {"|a|b|", -1, "x"},
      {"|a|b", 0, "a"},   {"|a|b", 1, "x"},    {"|a||c|", 1, "x"},  {"|a||c|", 2, "c"},
      {"", 0, "x"},       {kNul, 0, "x"},      {"|", 0, "x"},       {"*a|b*c*", 0, "a|b"},
      {"*a|b*c*", 1, "c"}, {"| a |", 0, " a "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " #" + std::to_string(c.index));
    EXPECT_EQ(SUB::Item(c.list, c.index, "x"), c.expected);
  }
}

// Only a whole item that parses as an integer within int64 range is returned; "1.5", an empty
// item, a non-number and 9223372036854775808, one past INT64_MAX, all give the default 99.
TEST(SubList, ItemInt) {
  struct Case {
    std::string list;
    int index;
    int64_t expected;
  } cases[] = {
      {"|12|-7|x|", 0, 12}, {"|12|-7|x|", 1, -7}, {"|12|-7|x|", 2, 99}, {"|12|-7|x|", 3, 99},
      {"|12||", 1, 99},     {"|9223372036854775807|", 0, INT64_MAX}, {"|9223372036854775808|", 0, 99},
      {"|1.5|", 0, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " #" + std::to_string(c.index));
    EXPECT_EQ(SUB::ItemInt(c.list, c.index, 99), c.expected);
  }
}

// Matching trims the sought item and ignores case, so " BETA " finds "beta" at 1; with prefix set
// the item need only begin with it. Every not-found case, the empty item included, expects back
// the -1 passed as third argument.
TEST(SubList, IndexOf) {
  struct Case {
    std::string list, item;
    bool prefix;
    int expected;
  } cases[] = {
      {"|ALPHA|beta|", " BETA ", false, 1},
      {"|ALPHA|beta|", "al", true, 0},
      {"|ALPHA|beta|", "al", false, -1},
      {"|ALPHA|beta|", "ALPHA", false, 0},
      {"|ALPHA|beta|", "ph", true, -1},  // a prefix must start the item
      {"|a|b|c|b|", "b", false, 1},      // first match wins
      {"|a|b|c|", "c", false, 2},
      {"|a|b|", "", false, -1},
      {"", "a", false, -1},
      {"  |x|y|  ", "y", false, 1},  // the list is trimmed before its delimiter is taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.item);
    EXPECT_EQ(SUB::IndexOf(c.list, c.item, -1, c.prefix), c.expected);
  }
}

// The sought item is trimmed and must match a whole item; case is ignored only when the flag is
// set, so "notepad.exe" misses "Notepad.exe" without it and "calc" never matches "calc.exe".
TEST(SubList, Contains) {
  struct Case {
    std::string list, item;
    bool ignoreCase, expected;
  } cases[] = {
      {"|Notepad.exe|calc.exe|", "notepad.exe", true, true},
      {"|Notepad.exe|calc.exe|", "notepad.exe", false, false},
      {"|Notepad.exe|calc.exe|", " calc.exe ", false, true},
      {"|Notepad.exe|calc.exe|", "calc", true, false},
      {"|a|b|", "", true, false},
      {"", "a", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.item);
    EXPECT_EQ(SUB::Contains(c.list, c.item, c.ignoreCase), c.expected);
  }
}

// Keys are trimmed and compared without case against the text before an item's first "=", so "
// Name " matches "name" and "a" does not match "ab". A found key with an empty value gives the
// fourth argument "e"; a missing key or a list that is not well formed gives the third, "m".
TEST(SubList, Value) {
  struct Case {
    std::string list, key, expected;
  } cases[] = {
      {"| Name =Tom|Size=|", "name", "Tom"},
      {"| Name =Tom|Size=|", "Size", "e"},
      {"| Name =Tom|Size=|", "Age", "m"},
      {"| Name =Tom|Size=|", "name=", "Tom"},  // a key may carry its own "="
      {"|Name= Tom|", "Name", " Tom"},           // a blank after "=" belongs to the value
      {"|a=1|ab=2|", "ab", "2"},
      {"|ab=2|a=1|", "a", "1"},
      {"|x=a=b|", "x", "a=b"},  // only the first "=" separates
      {"|a=1|", "A", "1"},
      {"|a=1", "a", "m"},  // not well formed: not searched
      {"||", "a", "m"},
      {"", "a", "m"},
      {"*p=a|b*q=2*", "p", "a|b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.key);
    EXPECT_EQ(SUB::Value(c.list, c.key, "m", "e"), c.expected);
  }
}

// Each output is overwritten, never appended to, so both "stale" strings must vanish, even for an
// empty list. An item without "=" yields an empty key and an empty value, and both outputs keep
// the input's delimiter.
TEST(SubList, SplitKeyValues) {
  struct Case {
    std::string list, keys, values;
  } cases[] = {
      {"|a=1|b=2|", "|a|b|", "|1|2|"},
      {"|a=1|noeq|c=|", "|a||c|", "|1|||"},
      {"*p|q=1*r=x|y*", "*p|q*r*", "*1*x|y*"},
      {"|x=a=b|", "|x|", "|a=b|"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::string keys = "stale", values = "stale";
    SUB::SplitKeyValues(c.list, keys, values);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(values, c.values);
  }
}

// Keys and values pair by index up to the longer list, a missing side left empty ("b=", "=2").
// trimEmpty drops trailing empty keys before joining. When a joined item holds the delimiter,
// another one is chosen, so "a=x|y" forces "*".
TEST(SubList, JoinKeyValues) {
  struct Case {
    std::string keys, values;
    bool trimEmpty;
    std::string expected;
  } cases[] = {
      {"|a|b|", "|1|", false, "|a=1|b=|"},
      {"|a|", "|1|2|", false, "|a=1|=2|"},
      {"|a|b|||", "|1|", true, "|a=1|b=|"},
      {"|a|b|||", "|1|", false, "|a=1|b=|=|=|"},
      {"|a|", "|x|y|", false, "|a=x|=y|"},
      {"|a|", "*x|y*", false, "*a=x|y*"},
      {"", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " + " + c.values);
    EXPECT_EQ(SUB::JoinKeyValues(c.keys, c.values, c.trimEmpty), c.expected);
  }
}

// An index past the end or a malformed list leaves the input unchanged; removing the only item
// leaves a lone delimiter "|", not an empty string.
TEST(SubList, Remove) {
  struct Case {
    std::string list;
    int index;
    std::string expected;
  } cases[] = {
      {"|a|b|c|", 1, "|a|c|"}, {"|a|b|c|", 0, "|b|c|"}, {"|a|b|c|", 2, "|a|b|"}, {"|a|b|c|", 3, "|a|b|c|"},
      {"*a*b*", 0, "*b*"},     {"|a|b", 0, "|a|b"},     {"", 0, ""},            {"|a|", 0, "|"},
      {"|a||c|", 1, "|a|c|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " #" + std::to_string(c.index));
    EXPECT_EQ(SUB::Remove(c.list, c.index), c.expected);
  }
}

// An index past the end pads with empty items, so setting index 2 in "|a|" gives "|a||c|"; an
// empty list starts out with "|". If the value holds the delimiter, the list is rewritten with the
// next free one: "*", then "^" when "*" is also in use.
TEST(SubList, SetItem) {
  struct Case {
    std::string list;
    int index;
    std::string value, expected;
  } cases[] = {
      {"|a|", 2, "c", "|a||c|"},
      {"|a|b|", 0, "x", "|x|b|"},
      {"", 0, "x", "|x|"},
      {"", 1, "x", "||x|"},
      {"*a*b*", 1, "x", "*a*x*"},
      {"|a|b|", 1, "p|q", "*a*p|q*"},  // the value holds the delimiter: another one is chosen
      {"*a*", 0, "p*q|r", "^p*q|r^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " #" + std::to_string(c.index));
    EXPECT_EQ(SUB::SetItem(c.list, c.index, c.value), c.expected);
  }
}

// Empty items keep their place and the delimiter is unchanged, so "*a**c*" becomes "*c**a*".
TEST(SubList, Reverse) {
  struct Case {
    std::string list, expected;
  } cases[] = {
      {"|a|b|c|", "|c|b|a|"}, {"*a**c*", "*c**a*"}, {"*a|b*c*", "*c*a|b*"}, {"", ""}, {"|x|", "|x|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(SUB::Reverse(c.list), c.expected);
  }
}

// atEnd strips trailing empty items and atStart leading ones; a list of only empty items collapses
// to "" with either flag. In "*||*x**" the "||" is an item, not an empty one.
TEST(SubList, TrimEmpty) {
  struct Case {
    std::string list;
    bool atEnd, atStart;
    std::string expected;
  } cases[] = {
      {"|a|||", true, false, "|a|"},    {"|||", true, true, ""},         {"|||", true, false, ""},
      {"|||", false, true, ""},         {"||a||", false, true, "|a||"},  {"||a||", true, false, "||a|"},
      {"||a||", true, true, "|a|"},     {"||a||", false, false, "||a||"}, {"|a|b|", true, true, "|a|b|"},
      {"", true, true, ""},             {"*||*x**", true, true, "*||*x*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + (c.atEnd ? " end" : "") + (c.atStart ? " start" : ""));
    EXPECT_EQ(SUB::TrimEmpty(c.list, c.atEnd, c.atStart), c.expected);
  }
}

// A list is rebuilt around the first candidate that occurs in none of its items, with the current
// delimiter counted as occurring; lists with no items come back empty.
TEST(SubList, ChooseDelimiter) {
  // The ten candidates, in the order the other cases take them; when all of them occur, the list
  // is returned unchanged.
  const std::string allTen = std::string("|*^!~@#$&") + static_cast<char>(255);
  struct Case {
    std::string list, expected;
  } cases[] = {
      {kNul + "a" + kNul + "b" + kNul, "|a|b|"},
      {kNul + "a|" + kNul, "*a|*"},
      {kNul + "a|*^" + kNul, "!a|*^!"},
      {"|a|", "*a*"},  // the current delimiter counts as occurring
      {kNul, ""},
      {"", ""},
      {kNul + allTen + kNul, kNul + allTen + kNul},  // no free candidate: unchanged
  };
  for (const Case& c : cases) {
    // PrintToString shows the NUL bytes escaped in the trace.
    SCOPED_TRACE(::testing::PrintToString(c.list));
    EXPECT_EQ(SUB::ChooseDelimiter(c.list), c.expected);
  }
}

}  // namespace
