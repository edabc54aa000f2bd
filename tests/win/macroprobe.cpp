// Test program for the macro expansion over the real system values. Texts
// come from a file (one a line) so that quotes and backslashes reach it as
// written; results are printed as N=value, N counting the texts from 1.
//   macroprobe expand FILE     lines 1-3: application, common, auxiliary
//                              folder for SetInstallFolders; then the texts
//   macroprobe fullpath FILE   N.sys=GetFullPathNameA, N.rule=FullPathIn
//                              against the current folder, for each path
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paths/Macros.h"
#include "util/Files.h"

namespace {

std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  const std::string text = ReadFilePart(path, 0, 0);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string CurrentDir() {
  char buf[MAX_PATH + 1] = {0};
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string SystemFullPath(const std::string& p) {
  char buf[1024] = {0};
  DWORD n = GetFullPathNameA(p.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("<failed>");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  const std::vector<std::string> lines = ReadLines(argv[2]);
  std::printf("cwd=%s\n", CurrentDir().c_str());
  if (cmd == "expand") {
    if (lines.size() < 3) return 2;
    SetInstallFolders(lines[0], lines[1], lines[2]);
    for (size_t i = 3; i < lines.size(); ++i) std::printf("%u=%s\n", unsigned(i - 2), ExpandMacros(lines[i]).c_str());
    return 0;
  }
  if (cmd == "fullpath") {
    const std::string cur = CurrentDir();
    for (size_t i = 0; i < lines.size(); ++i) {
      std::printf("%u.sys=%s\n", unsigned(i + 1), SystemFullPath(lines[i]).c_str());
      std::printf("%u.rule=%s\n", unsigned(i + 1), FullPathIn(lines[i], cur).c_str());
    }
    return 0;
  }
  return 2;
}
