// Platform-free rules of the process lookups: path cleaning, name and path
// comparison, and the reading of the CSV process list.
#include "proc/ProcessCore.h"

#include "util/Utils.h"

namespace {

bool HasFolderPart(const std::string& path) { return ExtractFileName(path).size() != path.size(); }

// A missing 8.3 form stands for "no comparison": two of them are not equal.
bool SameShortForm(const std::string& a, const std::string& b) {
  return !Trim(a).empty() && !Trim(b).empty() && SameTrimmedText(a, b);
}

// Splits one CSV row; a quoted field may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& row) {
  std::vector<std::string> fields;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(cur);
  return fields;
}

}  // namespace

std::string CleanProcessPath(const std::string& path) {
  return Trim(StripEnclosing(Trim(path), '"', true, false));
}

bool ProcessMatchesPath(const std::string& path, const std::string& pathShort, const ProcessFacts& facts,
                        bool byPathOnly) {
  if (Trim(path).empty() || Trim(facts.image).empty()) return false;
  // Only a full image path can prove which file a process runs.
  if (byPathOnly && !HasFolderPart(Trim(facts.image))) return false;
  if (SameTrimmedText(facts.image, path)) return true;
  if (!byPathOnly && SameTrimmedText(ExtractFileName(Trim(facts.image)), path)) return true;
  return SameShortForm(facts.imageShort, pathShort);
}

bool SameFileName(const std::string& a, const std::string& b) {
  const std::string na = ExtractFileName(Trim(a)), nb = ExtractFileName(Trim(b));
  return !na.empty() && SameTrimmedText(na, nb);
}

std::vector<TaskListRow> ParseTaskList(const std::string& output) {
  std::vector<TaskListRow> rows;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    if (Trim(line).empty()) continue;
    const std::vector<std::string> f = CsvFields(line);
    int64_t pid = 0;
    // The header row and any row without a numeric identifier carry no process.
    if (f.size() < 2 || !TryStrToInt64(Trim(f[1]), pid) || pid <= 0 || pid > 0xFFFFFFFFLL) continue;
    TaskListRow r;
    r.name = Trim(f[0]);
    r.pid = static_cast<uint32_t>(pid);
    rows.push_back(r);
  }
  return rows;
}

std::vector<uint32_t> TaskListPidsFor(const std::vector<TaskListRow>& rows, const std::string& path) {
  std::vector<uint32_t> pids;
  const std::string name = ExtractFileName(CleanProcessPath(path));
  if (name.empty()) return pids;
  for (const TaskListRow& r : rows)
    if (SameTrimmedText(r.name, name)) pids.push_back(r.pid);
  return pids;
}
