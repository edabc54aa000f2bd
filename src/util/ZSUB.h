// Delimited lists: a text whose first character is the delimiter and which
// ends with it, items in between. Pure string operations; none fails.
#pragma once
#include <cstdint>
#include <string>

// The delimiters a list may use, in the order they are tried when a list is
// built: the first that occurs in none of the items.
constexpr char kListDelimiters[] = "|*^!~@#$&\xFF";

class SUB {
 public:
  static int Count(const std::string& L);
  static std::string Item(const std::string& L, int i, const std::string& def);
  static int64_t ItemInt(const std::string& L, int i, int64_t def);
  static int IndexOf(const std::string& L, const std::string& item, int notFound, bool prefixMatch);
  static bool Contains(const std::string& L, const std::string& item, bool ignoreCase);
  static std::string Value(const std::string& L, const std::string& key, const std::string& missingDefault,
                           const std::string& emptyDefault);
  static void SplitKeyValues(const std::string& L, std::string& keys, std::string& values);
  static std::string JoinKeyValues(const std::string& keys, const std::string& values, bool trimEmpty);
  static std::string Remove(const std::string& L, int i);
  static std::string SetItem(const std::string& L, int i, const std::string& value);
  static std::string Reverse(const std::string& L);
  static std::string TrimEmpty(const std::string& L, bool atEnd, bool atStart);
  static std::string ChooseDelimiter(const std::string& L);
};
