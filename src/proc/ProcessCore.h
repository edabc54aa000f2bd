// Platform-free rules of the process lookups: path cleaning, the name and
// path comparison, and the reading of the process list printed by tasklist.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Trimmed of blanks, then every double quote at the start and at the end removed.
std::string CleanProcessPath(const std::string& path);

// What a lookup knows of one process. image: the executable as the system
// reports it (full path, or only a name where no path is known);
// imageShort: the 8.3 form of image, empty when there is none.
struct ProcessFacts {
  std::string image;
  std::string imageShort;
};

// Does the process match the asked path (pathShort: its 8.3 form, or empty)?
// The full image path equal to the path, or equal 8.3 forms, always match;
// without byPathOnly a bare file name given as path also matches the image's
// file name. Two missing 8.3 forms never count as equal.
bool ProcessMatchesPath(const std::string& path, const std::string& pathShort, const ProcessFacts& facts,
                        bool byPathOnly);
// The window lookup's test: the file names agree (or their 8.3 forms do).
bool SameFileName(const std::string& a, const std::string& b);

// One data row of "tasklist /FO csv": image name and process identifier.
struct TaskListRow {
  std::string name;
  uint32_t pid = 0;
};
// The data rows of the printed list in order (the header row is left out,
// rows whose identifier is not a number are skipped). Quoted fields may hold
// commas; CR LF, LF and CR all end a row.
std::vector<TaskListRow> ParseTaskList(const std::string& output);
// Identifiers of the rows whose image name is the file name of path, in order.
std::vector<uint32_t> TaskListPidsFor(const std::vector<TaskListRow>& rows, const std::string& path);
