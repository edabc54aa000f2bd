// Platform-free rules of the process lookups: path cleaning, name and path
// comparison, and the reading of the CSV process list.
#include "proc/ProcessCore.h"

#include "util/Utils.h"

namespace {

// Empty or blanks only: what Trim leaves empty, without building the copy.
bool NoText(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// A missing 8.3 form stands for "no comparison": two of them are not equal.
bool SameShortForm(const std::string& a, const std::string& b) {
  return !NoText(a) && !NoText(b) && SameTrimmedText(a, b);
}

}  // namespace

std::string CleanProcessPath(const std::string& path) {
  return Trim(StripEnclosing(Trim(path), '"', true, false));
}

bool ProcessMatchesPath(const std::string& path, const std::string& pathShort, const ProcessFacts& facts,
                        bool byPathOnly) {
  const std::string image = Trim(facts.image);
  if (NoText(path) || image.empty()) return false;
  const std::string name = ExtractFileName(image);
  // Only a full image path can prove which file a process runs.
  if (byPathOnly && name.size() == image.size()) return false;
  if (SameTrimmedText(image, path)) return true;
  if (!byPathOnly && SameTrimmedText(name, path)) return true;
  return SameShortForm(facts.imageShort, pathShort);
}

bool SameFileName(const std::string& a, const std::string& b) {
  const std::string na = ExtractFileName(Trim(a)), nb = ExtractFileName(Trim(b));
  return !na.empty() && SameTrimmedText(na, nb);
}

std::vector<TaskListRow> ParseTaskList(const std::string& output) {
  std::vector<TaskListRow> rows;
  // One pass over the rows; of each row's CSV fields (a quoted one may hold
  // commas and doubled quotes) only the first two are kept.
  std::string f[2];
  size_t field = 0;
  bool quoted = false;
  for (size_t i = 0; i <= output.size(); ++i) {
    const char c = i < output.size() ? output[i] : '\n';
    if (c == '\r' || c == '\n') {
      int64_t pid = 0;
      // The header row, a blank row and any row without a numeric identifier
      // carry no process.
      if (field >= 1 && TryStrToInt64(Trim(f[1]), pid) && pid > 0 && pid <= 0xFFFFFFFFLL) {
        rows.emplace_back();
        rows.back().name = Trim(f[0]);
        rows.back().pid = static_cast<uint32_t>(pid);
      }
      f[0].clear();
      f[1].clear();
      field = 0;
      quoted = false;
      continue;
    }
    if (quoted) {
      if (c == '"' && i + 1 < output.size() && output[i + 1] == '"') {
        ++i;
      } else if (c == '"') {
        quoted = false;
        continue;
      }
    } else if (c == '"') {
      quoted = true;
      continue;
    } else if (c == ',') {
      ++field;
      continue;
    }
    if (field < 2) f[field] += c;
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
