// Delimited lists ("|a|b|"): counting, item access, key=value look-up and the
// rebuilding operations, all as pure functions on single-byte strings.
#include "util/ZSUB.h"

#include <vector>

#include "util/Utils.h"

namespace {

const char kTempDelim = '\0';  // lists under construction; ChooseDelimiter picks the real one

bool IsEmptyList(const std::string& L) { return L.empty() || (L.size() == 1 && L[0] == '\0'); }

// The items as Item sees them: text after the last delimiter is not an item,
// and the first and last characters are not compared.
std::vector<std::string> Items(const std::string& L) {
  std::vector<std::string> items;
  if (IsEmptyList(L)) return items;
  const char d = L[0];
  size_t start = 1;
  for (size_t i = 1; i < L.size(); ++i) {
    if (L[i] != d) continue;
    items.push_back(L.substr(start, i - start));
    start = i + 1;
  }
  return items;
}

std::string Build(const std::vector<std::string>& items, char d) {
  std::string r(1, d);
  for (const std::string& it : items) {
    r += it;
    r += d;
  }
  return r;
}

}  // namespace

int SUB::Count(const std::string& L) {
  if (L.size() < 2 || L.front() != L.back()) return 0;
  int n = 0;
  for (size_t i = 1; i < L.size(); ++i)
    if (L[i] == L[0]) ++n;
  return n;
}

std::string SUB::Item(const std::string& L, int i, const std::string& def) {
  if (i < 0 || IsEmptyList(L)) return def;
  const char d = L[0];
  int index = 0;
  size_t start = 1;
  for (size_t k = 1; k < L.size(); ++k) {
    if (L[k] != d) continue;
    if (index == i) return k == start ? def : L.substr(start, k - start);
    ++index;
    start = k + 1;
  }
  return def;
}

int64_t SUB::ItemInt(const std::string& L, int i, int64_t def) {
  int64_t v;
  return TryStrToInt64(Trim(Item(L, i, "")), v) ? v : def;
}

int SUB::IndexOf(const std::string& L, const std::string& item, int notFound, bool prefixMatch) {
  const std::string list = UpperCase(Trim(L));
  const std::string it = UpperCase(Trim(item));
  if (list.empty() || it.empty()) return notFound;
  const char d = list[0];
  std::string needle = d + it;
  if (!prefixMatch) needle += d;
  const int p = Pos(needle, list);
  if (p == 0) return notFound;
  int n = 0;
  for (int k = 2; k <= p; ++k)
    if (list[static_cast<size_t>(k - 1)] == d) ++n;
  return n;
}

bool SUB::Contains(const std::string& L, const std::string& item, bool ignoreCase) {
  const std::string list = Trim(L);
  const std::string it = Trim(item);
  if (list.empty() || it.empty()) return false;
  const std::string needle = list[0] + it + list[0];
  return PosFrom(needle, list, 1, ignoreCase) != 0;
}

std::string SUB::Value(const std::string& L, const std::string& key, const std::string& missingDefault,
                       const std::string& emptyDefault) {
  if (L.size() <= 2 || L.front() != L.back()) return missingDefault;
  const char d = L[0];
  std::string needle(1, d);
  needle += key;
  if (needle.back() != '=' || key.empty()) needle += '=';
  // One blank after each delimiter and every blank before "=" are not part of a key.
  std::string work;
  work.reserve(L.size());
  for (size_t i = 0; i < L.size(); ++i) {
    work += L[i];
    if (L[i] == d && i + 1 < L.size() && L[i + 1] == ' ') ++i;
  }
  std::string::size_type b;
  while ((b = work.find(" =")) != std::string::npos) work.erase(b, 1);
  const int p = PosCI(needle, work);
  if (p == 0) return missingDefault;
  const size_t from = static_cast<size_t>(p - 1) + needle.size();
  const size_t end = work.find(d, from);
  const std::string value = work.substr(from, end == std::string::npos ? std::string::npos : end - from);
  return value.empty() ? emptyDefault : value;
}

void SUB::SplitKeyValues(const std::string& L, std::string& keys, std::string& values) {
  std::string k(1, kTempDelim), v(1, kTempDelim);
  const int n = Count(L);
  for (int i = 0; i < n; ++i) {
    const std::string item = Item(L, i, "");
    k += TextBefore(item, "=", "") + kTempDelim;
    v += TextAfter(item, "=", "") + kTempDelim;
  }
  keys = ChooseDelimiter(k);
  values = ChooseDelimiter(v);
}

std::string SUB::JoinKeyValues(const std::string& keys, const std::string& values, bool trimEmpty) {
  const std::string k = trimEmpty ? TrimEmpty(keys, true, false) : keys;
  const std::string v = trimEmpty ? TrimEmpty(values, true, false) : values;
  const int n = Count(k) > Count(v) ? Count(k) : Count(v);
  std::string r(1, kTempDelim);
  for (int i = 0; i < n; ++i) r += Item(k, i, "") + "=" + Item(v, i, "") + kTempDelim;
  return ChooseDelimiter(r);
}

std::string SUB::Remove(const std::string& L, int i) {
  if (L.empty() || i >= Count(L)) return L;
  std::vector<std::string> items = Items(L);
  if (i >= 0 && static_cast<size_t>(i) < items.size()) items.erase(items.begin() + i);
  return Build(items, L[0]);
}

std::string SUB::SetItem(const std::string& L, int i, const std::string& value) {
  const std::string list = L.empty() ? std::string("|") : L;
  const char d = list[0];
  const int count = Count(list);
  const int n = count > i + 1 ? count : i + 1;
  std::string r(1, kTempDelim);
  for (int k = 0; k < n; ++k) r += (k == i ? value : Item(list, k, "")) + kTempDelim;
  if (r.find(d) != std::string::npos) return ChooseDelimiter(r);
  return ReplaceChar(r, kTempDelim, d);
}

std::string SUB::Reverse(const std::string& L) {
  if (L.empty()) return L;
  std::vector<std::string> items = Items(L);
  return Build(std::vector<std::string>(items.rbegin(), items.rend()), L[0]);
}

std::string SUB::TrimEmpty(const std::string& L, bool atEnd, bool atStart) {
  if (L.empty()) return L;
  std::string r(L);
  const char d = r[0];
  if (atEnd)
    while (r.size() >= 2 && r[r.size() - 1] == d && r[r.size() - 2] == d) r.erase(r.size() - 1);
  if (atStart)
    while (Count(r) > 0 && r[1] == d) r.erase(0, 1);
  return r.size() == 1 ? std::string() : r;
}

std::string SUB::ChooseDelimiter(const std::string& L) {
  if (L.empty()) return L;
  for (const char* d = kListDelimiters; *d; ++d) {
    const char c = *d;
    if (L.find(c) != std::string::npos) continue;
    const std::string r = ReplaceChar(L, L[0], c);
    return r.size() == 1 ? std::string() : r;
  }
  return L;
}
