// Rows of the CSV process list and the lookups on them.
#include "FuzzInput.h"
#include "proc/ProcessCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 2);
  const std::vector<TaskListRow> rows = ParseTaskList(in[0]);
  // There is at most one row per input byte, and below, at most one pid per row.
  FUZZ_CHECK(rows.size() <= in[0].size());
  const std::vector<uint32_t> pids = TaskListPidsFor(rows, in[1]);
  FUZZ_CHECK(pids.size() <= rows.size());
  const std::string clean = CleanProcessPath(in[1]);
  // The image text is capped at 300 characters of the list piece and is then compared by file name
  // with the second piece.
  ProcessFacts facts{in[0].substr(0, 300), ""};
  ProcessMatchesPath(clean, "", facts, false);
  SameFileName(in[1], facts.image);
  return 0;
}
